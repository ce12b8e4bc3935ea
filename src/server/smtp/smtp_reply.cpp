/*
 * Cuts one reply off the front of the received bytes and joins a reply's lines for error texts.
 * The parser keeps no state between calls: its caller appends more bytes and parses again from the
 * start until the status is Complete, then drops the consumed bytes.
 */
#include "smtp/smtp_reply.hpp"

namespace tolvard {

std::string SmtpReply::text() const {
  std::string out;
  for (const auto& line : lines) {
    if (line.empty()) continue;
    if (!out.empty()) out += ' ';
    out += line;
  }
  return out;
}

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

SmtpReplyParse invalid(std::string message) {
  SmtpReplyParse p;
  p.status = SmtpReplyParse::Status::Invalid;
  p.error = std::move(message);
  return p;
}

}  // namespace

SmtpReplyParse parse_smtp_reply(std::string_view input, std::size_t limit) {
  SmtpReplyParse result;
  std::size_t pos = 0;
  const std::string_view window = input.substr(0, limit);
  for (;;) {
    // Lines end with CRLF; a bare LF is accepted as well, since some servers
    // send one and nothing is ambiguous about it.
    const std::size_t lf = window.find('\n', pos);
    if (lf == std::string_view::npos) {
      // Otherwise the status keeps its default, NeedMore. The lines gathered so far are parsed
      // again on the next call.
      if (input.size() >= limit) result.status = SmtpReplyParse::Status::TooLarge;
      return result;
    }
    std::string_view line = window.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() < 3 || !digit(line[0]) || !digit(line[1]) || !digit(line[2]))
      return invalid("reply line does not start with a three-digit code");
    if (line[0] < '2' || line[0] > '5') return invalid("reply code out of range");
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (!result.reply.lines.empty() && code != result.reply.code)
      return invalid("reply lines carry different codes");
    bool last = true;
    if (line.size() > 3) {
      // A hyphen announces another line: "250-SIZE 1000\r\n250 HELP\r\n" gives code 250, the lines
      // "SIZE 1000" and "HELP", and consumed 25.
      if (line[3] == '-') last = false;
      else if (line[3] != ' ') return invalid("reply code not followed by a space or a hyphen");
    }
    result.reply.code = code;
    // Both "250" and "250 " are complete last lines with an empty text.
    result.reply.lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view{});
    pos = lf + 1;
    if (last) {
      result.status = SmtpReplyParse::Status::Complete;
      result.consumed = pos;
      return result;
    }
  }
}

}  // namespace tolvard
