// Which FETCH responses answer a FETCH command.
#include <gtest/gtest.h>

#include "requested_fetches.hpp"

namespace tolvard {
namespace {

imap::FetchResponse response(std::uint32_t sequence, std::optional<std::uint32_t> uid, const char* body) {
  imap::FetchResponse r;
  r.sequence = sequence;
  r.uid = uid;
  if (body) r.bodies.push_back({false, "", false, std::string(body)});
  return r;
}

std::string picked(const std::vector<imap::FetchResponse>& answers) {
  std::string out;
  for (const auto& a : answers) {
    out += (out.empty() ? "" : " ") + std::to_string(a.sequence) + "/" +
           (a.uid ? std::to_string(*a.uid) : "-") + "/" + (a.whole_message() ? *a.whole_message() : "none");
  }
  return out;
}

TEST(RequestedFetches, RangesRepeatsAndUnsolicitedResponses) {
  const std::vector<imap::FetchResponse> responses = {
      response(1, 10, "a"), response(2, 11, "b"),   response(3, 12, "c"), response(3, 12, nullptr),
      response(2, 11, "b2"), response(5, std::nullopt, "e"), response(9, 40, "z")};
  struct Case {
    FetchRequest request;
    const char* want;
  } cases[] = {
      {{"2:3"}, "2/11/b2 3/12/none"},
      {{"3:2"}, "2/11/b2 3/12/none"},  // the same range
      {{"2:3", false, true}, "2/11/b2 3/12/c"},  // a flags-only update does not replace the message
      {{"1,5:*"}, "1/10/a 5/-/e 9/40/z"},
      {{"11:12", true, true}, "2/11/b2 3/12/c"},
      {{"13:*", true}, "9/40/z"},  // "*" is no promise that the newest UID is in the set
      {{"41:*", true}, ""},
      {{"7"}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(picked(requested_fetches(responses, c.request)), c.want) << c.request.set;
  }
}

}  // namespace
}  // namespace tolvard
