/*
 * Reduces a batch of FETCH responses to those a command asked for, then drops repeats. The set is
 * parsed into inclusive ranges when the test is constructed, so answers() no longer needs the
 * request's text. Filtering comes before deduplication, so a response that fails the test cannot
 * overwrite an answer with the same key.
 */
#include "requested_fetches.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

namespace tolvard {
namespace {

using Range = std::pair<std::uint32_t, std::uint32_t>;

std::uint32_t set_number(std::string_view text) {
  if (text == "*") return std::numeric_limits<std::uint32_t>::max();
  std::uint32_t n = 0;
  // Text that does not start with a digit, or a number beyond 32 bits, leaves n at 0.
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

std::vector<Range> parse_set(std::string_view set) {
  std::vector<Range> out;
  while (!set.empty()) {
    std::size_t comma = set.find(',');
    std::string_view item = set.substr(0, comma);
    set.remove_prefix(comma == std::string_view::npos ? set.size() : comma + 1);
    std::size_t colon = item.find(':');
    std::uint32_t a = set_number(item.substr(0, colon));
    std::uint32_t b = colon == std::string_view::npos ? a : set_number(item.substr(colon + 1));
    // "7" becomes 7 to 7; "9:*" and "*:9" both become 9 to 4294967295.
    out.emplace_back(std::min(a, b), std::max(a, b));
  }
  return out;
}

}  // namespace

FetchAnswerTest::FetchAnswerTest(const FetchRequest& request)
    : ranges_(parse_set(request.set)), by_uid_(request.by_uid), whole_message_(request.whole_message) {}

bool FetchAnswerTest::answers(const imap::FetchResponse& r) const {
  // Must come before the selection of n, which dereferences uid.
  if (by_uid_ && !r.uid) return false;
  if (whole_message_ && !r.whole_message()) return false;
  const std::uint32_t n = by_uid_ ? *r.uid : r.sequence;
  return std::any_of(ranges_.begin(), ranges_.end(), [n](Range range) { return n >= range.first && n <= range.second; });
}

std::vector<imap::FetchResponse> requested_fetches(std::vector<imap::FetchResponse> responses,
                                                   const FetchRequest& request) {
  const FetchAnswerTest test(request);
  std::erase_if(responses, [&](const imap::FetchResponse& r) { return !test.answers(r); });
  keep_last_per_key(responses, [](const imap::FetchResponse& r) { return r.uid.value_or(r.sequence); });
  return responses;
}

}  // namespace tolvard
