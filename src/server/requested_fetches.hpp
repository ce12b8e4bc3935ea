#pragma once
// Picking the FETCH responses that answer a FETCH command. A server may
// send others at any time (another client's flag change, a message that
// arrived meanwhile) and may repeat a message; only the answers may reach
// the cache, whose rows are keyed by UID.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "imap/response.hpp"
#include "records.hpp"

namespace tolvard {

struct FetchRequest {
  // The command's set, e.g. "151:250" or "7,9:*" ("*" is the largest
  // number there can be; "a:b" and "b:a" are the same range).
  std::string_view set;
  // Which number of a response the set speaks of: FETCH or UID FETCH.
  bool by_uid = false;
  // Only responses that carry the whole message (BODY[]) are answers.
  bool whole_message = false;
};

// The test for one response, for a caller that takes responses as they come.
class FetchAnswerTest {
 public:
  explicit FetchAnswerTest(const FetchRequest& request);
  bool answers(const imap::FetchResponse& response) const;

 private:
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges_;
  bool by_uid_;
  bool whole_message_;
};

// One entry per key, in arrival order: a repeated key keeps its first place
// and takes the content of its last entry.
template <class T, class KeyOf>
void keep_last_per_key(std::vector<T>& entries, KeyOf key_of) {
  std::unordered_map<std::uint32_t, std::size_t> place;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto [at, first_time] = place.try_emplace(key_of(entries[i]), kept);
    if (first_time) {
      if (kept != i) entries[kept] = std::move(entries[i]);
      ++kept;
    } else {
      entries[at->second] = std::move(entries[i]);
    }
  }
  entries.resize(kept);
}

// Converted messages, one per UID (the cache's key), the last one winning.
inline void keep_last_per_uid(std::vector<MailItem>& items) {
  keep_last_per_key(items, [](const MailItem& m) { return m.uid; });
}

// The answers in arrival order, one per UID. A response without a UID
// counts by its sequence number, as its converted item does.
std::vector<imap::FetchResponse> requested_fetches(std::vector<imap::FetchResponse> responses,
                                                   const FetchRequest& request);

}  // namespace tolvard
