#pragma once
// SMTP replies (RFC 5321 section 4.2) and the parser that cuts them out of
// the bytes a server sent. The parser never trusts its input: any byte
// sequence gives a reply, a request for more bytes, or an error message.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvard {

struct SmtpReply {
  int code = 0;
  std::vector<std::string> lines;  // the text after the code, one per line

  int severity() const { return code / 100; }
  bool positive() const { return severity() == 2 || severity() == 3; }
  // The lines joined by one space, as an error shows them.
  std::string text() const;
};

inline constexpr std::size_t smtp_reply_limit = 100'000;

struct SmtpReplyParse {
  enum class Status { Complete, NeedMore, TooLarge, Invalid };
  Status status = Status::NeedMore;
  SmtpReply reply;         // when Complete
  std::size_t consumed = 0;  // bytes of the complete reply, line ends included
  std::string error;       // when Invalid
};

// Parses the reply at the start of `input`. A reply whose end does not lie
// within `limit` bytes is TooLarge as soon as that many bytes are present.
SmtpReplyParse parse_smtp_reply(std::string_view input, std::size_t limit = smtp_reply_limit);

}  // namespace tolvard
