/*
 * Carries the SMTP dialogue over a stream: a command is written as one line, then bytes are
 * gathered in buffer_ until the parser finds a whole reply. Bytes after that reply stay in buffer_
 * for the next read. The extension and mechanism queries answer from the last reply given to
 * set_extensions, so EHLO has to come before them.
 */
#include "smtp/smtp_session.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "wipe_text.hpp"

namespace tolvard {

namespace {

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

// A 3xx passes just like a 2xx, so callers that need one of them check the severity themselves.
// Errors from below pass through unchanged.
SmtpResult<SmtpReply> require_positive(SmtpResult<SmtpReply> reply) {
  if (!reply) return reply;
  if (reply->severity() == 4) return smtp_fail(SmtpErrorKind::Transient, reply->text(), reply->code);
  if (reply->severity() == 5) return smtp_fail(SmtpErrorKind::Permanent, reply->text(), reply->code);
  return reply;
}

SmtpResult<void> SmtpSession::write(std::string_view bytes) { return stream_->write_all(bytes); }

SmtpResult<SmtpReply> SmtpSession::command(std::string_view line) {
  // A line end inside the text would make the server see a second command, and callers build lines
  // from addresses without escaping them.
  if (line.find_first_of("\r\n") != std::string_view::npos)
    return smtp_fail(SmtpErrorKind::Client, smtp_text::not_single_line);
  // One buffer of the exact size, wiped once written: AUTH lines carry the
  // password.
  WipedText out;
  // With room for the line and its CRLF, neither append reallocates and leaves an unwiped copy
  // behind.
  out.text.reserve(line.size() + 2);
  out.text.append(line).append("\r\n");
  if (auto w = write(out.text); !w) return std::unexpected(w.error());
  return read_reply();
}

SmtpResult<SmtpReply> SmtpSession::read_reply() {
  std::array<char, 8192> chunk{};
  for (;;) {
    // Parsing comes before reading, because an earlier read may already have brought this reply;
    // reading first could wait for bytes that are not coming.
    SmtpReplyParse p = parse_smtp_reply(buffer_);
    switch (p.status) {
      case SmtpReplyParse::Status::Complete:
        buffer_.erase(0, p.consumed);
        return std::move(p.reply);
      case SmtpReplyParse::Status::TooLarge:
        return smtp_fail(SmtpErrorKind::Response, smtp_text::too_large);
      case SmtpReplyParse::Status::Invalid:
        return smtp_fail(SmtpErrorKind::Response, p.error);
      case SmtpReplyParse::Status::NeedMore:
        break;
    }
    auto n = stream_->read_some(chunk);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return smtp_fail(SmtpErrorKind::Response, smtp_text::incomplete);
    buffer_.append(chunk.data(), *n);
  }
}

void SmtpSession::set_extensions(const SmtpReply& ehlo) {
  extensions_.clear();
  mechanisms_.clear();
  // The first line greets; every further line is "KEYWORD [params]".
  for (std::size_t i = 1; i < ehlo.lines.size(); ++i) {
    std::string_view line = ehlo.lines[i];
    // Some servers write "AUTH=LOGIN PLAIN". Cutting at "=" as well gives the keyword AUTH and the
    // parameters "LOGIN PLAIN".
    const std::size_t cut = line.find_first_of(" =");
    const std::string keyword = upper_ascii(line.substr(0, cut));
    const std::string params(cut == std::string_view::npos ? std::string_view{} : line.substr(cut + 1));
    if (keyword == "AUTH") {
      std::string_view rest = params;
      while (!rest.empty()) {
        const std::size_t sp = rest.find(' ');
        // A space at position 0 comes from repeated spaces and adds no mechanism.
        if (sp != 0) mechanisms_.push_back(upper_ascii(rest.substr(0, sp)));
        if (sp == std::string_view::npos) break;
        rest.remove_prefix(sp + 1);
      }
    }
    // For a repeated keyword the first parameters stay, while the mechanisms of every AUTH line
    // are collected.
    extensions_.emplace(keyword, params);
  }
}

// Keywords are stored in upper case and compared exactly, so callers must pass upper case.
bool SmtpSession::has_extension(std::string_view keyword) const { return extensions_.contains(keyword); }

bool SmtpSession::has_auth_mechanism(std::string_view mechanism) const {
  return std::ranges::find(mechanisms_, mechanism) != mechanisms_.end();
}

bool SmtpSession::input_waiting() { return !buffer_.empty() || stream_->input_pending(); }

SmtpResult<void> SmtpSession::start_tls(const std::string& host) { return stream_->start_tls(host); }

void SmtpSession::shutdown() {
  // A failed opening or an abort may be followed by another shutdown; only the first reaches the
  // stream.
  if (closed_) return;
  closed_ = true;
  stream_->shutdown();
}

}  // namespace tolvard
