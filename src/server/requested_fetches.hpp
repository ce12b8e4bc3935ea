#pragma once
// Picking the FETCH responses that answer a FETCH command. A server may
// send others at any time (another client's flag change, a message that
// arrived meanwhile) and may repeat a message; only the answers may reach
// the cache, whose rows are keyed by UID.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "imap/response.hpp"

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

// The answers in arrival order, one per UID: a repeated UID keeps its first
// place and takes the content of its last response. A response without a
// UID counts by its sequence number, as its converted item does.
std::vector<imap::FetchResponse> requested_fetches(std::vector<imap::FetchResponse> responses,
                                                   const FetchRequest& request);

}  // namespace tolvard
