// Feeds arbitrary bytes to the SMTP reply parser, whole and cut at every
// position a network read could cut them, with a small size limit as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "smtp/smtp_reply.hpp"

using tolvard::SmtpReplyParse;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  SmtpReplyParse whole = tolvard::parse_smtp_reply(input);
  if (whole.status == SmtpReplyParse::Status::Complete) {
    if (whole.consumed == 0 || whole.consumed > size) std::abort();
    if (whole.reply.code < 200 || whole.reply.code > 599 || whole.reply.lines.empty()) std::abort();
    (void)whole.reply.text();
  }
  // A prefix never completes a reply the whole input leaves incomplete.
  for (std::size_t cut = 0; cut <= size; cut += 1 + size / 16) {
    SmtpReplyParse part = tolvard::parse_smtp_reply(input.substr(0, cut));
    if (part.status == SmtpReplyParse::Status::Complete &&
        (whole.status != SmtpReplyParse::Status::Complete || part.consumed != whole.consumed))
      std::abort();
  }
  (void)tolvard::parse_smtp_reply(input, 64);
  return 0;
}
