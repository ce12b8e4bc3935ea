// The reply parser: multi-line replies, replies cut by the network, the
// size limit and hostile lines.
#include <gtest/gtest.h>

#include <string>

#include "smtp/smtp_error.hpp"
#include "smtp/smtp_reply.hpp"

namespace tolvard {
namespace {

using Status = SmtpReplyParse::Status;

TEST(SmtpReply, ParsesSingleAndMultiLineReplies) {
  struct Case {
    std::string input;
    int code;
    std::vector<std::string> lines;
    std::size_t consumed;
  };
  // `consumed` counts line ends too: the three lines of the 250 reply take 8 + 14 + 14 = 36 bytes.
  // Bytes after the final line belong to the next reply and stay out of the count, so `550 no`
  // with its bare LF gives 7.
  const std::vector<Case> cases = {
      {"220 ready\r\n", 220, {"ready"}, 11},
      {"250\r\n", 250, {""}, 5},
      {"250-mx\r\n250-8BITMIME\r\n250 SMTPUTF8\r\n", 250, {"mx", "8BITMIME", "SMTPUTF8"}, 36},
      {"550 no\nrest", 550, {"no"}, 7},  // bare LF, and bytes of a later reply
      {"354 go ahead\r\n250 next\r\n", 354, {"go ahead"}, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const auto p = parse_smtp_reply(c.input);
    ASSERT_EQ(p.status, Status::Complete);
    EXPECT_EQ(p.reply.code, c.code);
    EXPECT_EQ(p.reply.lines, c.lines);
    EXPECT_EQ(p.consumed, c.consumed);
  }
}

TEST(SmtpReply, AsksForMoreUntilTheLastLineEnds) {
  const std::string reply = "250-mx\r\n250-AUTH PLAIN\r\n250 OK\r\n";
  // The longest prefix lacks only the final LF, so even `250 OK` followed by CR is not yet a
  // finished line.
  for (std::size_t cut = 0; cut < reply.size(); ++cut)
    EXPECT_EQ(parse_smtp_reply(reply.substr(0, cut)).status, Status::NeedMore) << cut;
}

TEST(SmtpReply, RejectsMalformedLines) {
  // The rules broken here: three digits first, a code in range, a space, hyphen or line end after
  // it, and the same code on each line of a reply.
  for (std::string bad : {"hello\r\n", "25\r\n", "2x0 x\r\n", "099 x\r\n", "650 x\r\n", "250_x\r\n",
                          "250-a\r\n251 b\r\n", "\r\n"}) {
    SCOPED_TRACE(bad);
    const auto p = parse_smtp_reply(bad);
    EXPECT_EQ(p.status, Status::Invalid);
    EXPECT_FALSE(p.error.empty());
  }
}

TEST(SmtpReply, ReplyThatDoesNotEndWithinTheLimitIsTooLarge) {
  // One line that never ends, 4 bytes past the limit.
  const std::string endless = "250-" + std::string(smtp_reply_limit, 'x');
  EXPECT_EQ(parse_smtp_reply(endless).status, Status::TooLarge);
  std::string many;
  while (many.size() < smtp_reply_limit) many += "250-line\r\n";
  // Every line here is complete, at 10 bytes each, but none is a last line, so the limit covers
  // the reply as a whole. The 5000-byte cut below holds 500 such lines and is merely unfinished.
  EXPECT_EQ(parse_smtp_reply(many).status, Status::TooLarge);
  EXPECT_EQ(parse_smtp_reply(many.substr(0, 5000)).status, Status::NeedMore);
  // 4 + (limit - 20) + 2 bytes, 14 under the limit: a long reply that does end is accepted.
  EXPECT_EQ(parse_smtp_reply(std::string(smtp_reply_limit - 20, 'x').insert(0, "250 ") + "\r\n").status,
            Status::Complete);
}

TEST(SmtpReply, ErrorTexts) {
  EXPECT_EQ((SmtpError{SmtpErrorKind::Transient, "4.7.1 try later", 451}).text(),
            "transient error (451): 4.7.1 try later");
  EXPECT_EQ((SmtpError{SmtpErrorKind::Permanent, "no such user", 550}).text(),
            "permanent error (550): no such user");
  // No code is given from here on, and the text then has no parentheses.
  EXPECT_EQ((SmtpError{SmtpErrorKind::Response, smtp_text::too_large}).text(),
            "response error: SMTP response too large");
  EXPECT_EQ((SmtpError{SmtpErrorKind::Client, smtp_text::no_starttls}).text(),
            "internal client error: STARTTLS is not supported on this server");
  EXPECT_EQ((SmtpError{SmtpErrorKind::Connection, smtp_text::no_address}).text(),
            "Connection error: could not resolve to any address");
  EXPECT_EQ((SmtpError{SmtpErrorKind::Network, "Connection reset by peer"}).text(),
            "network error: Connection reset by peer");
  EXPECT_EQ((SmtpError{SmtpErrorKind::Tls, "certificate verify failed"}).text(),
            "tls error: certificate verify failed");
  SmtpReply multi{550, {"5.1.1 <a@b>:", "user unknown"}};
  EXPECT_EQ(multi.text(), "5.1.1 <a@b>: user unknown");
}

}  // namespace
}  // namespace tolvard
