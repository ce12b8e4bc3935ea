// Sending one message over an open session, and the session's end.
#include <algorithm>

#include <fmt/format.h>

#include "smtp/smtp_session.hpp"

namespace tolvard {

namespace {

bool has_non_ascii(std::string_view s) {
  // char may be signed, and then bytes above 127 are negative; without the cast they would pass as
  // ASCII.
  return std::ranges::any_of(s, [](char c) { return static_cast<unsigned char>(c) > 127; });
}

// The MAIL FROM parameters, decided before anything is written.
SmtpResult<std::string> mail_parameters(const SmtpSession& session, const Envelope& envelope,
                                        std::string_view message) {
  // Each parameter brings its own leading space, because the text is appended directly after the
  // address: "MAIL FROM:<a@b> BODY=8BITMIME". It stays empty for plain ASCII.
  std::string params;
  if (has_non_ascii(envelope.from) || std::ranges::any_of(envelope.recipients, has_non_ascii)) {
    if (!session.has_extension("SMTPUTF8")) return smtp_fail(SmtpErrorKind::Client, smtp_text::need_smtputf8);
    params += " SMTPUTF8";
  }
  if (has_non_ascii(message)) {
    if (!session.has_extension("8BITMIME")) return smtp_fail(SmtpErrorKind::Client, smtp_text::need_8bitmime);
    params += " BODY=8BITMIME";
  }
  return params;
}

SmtpResult<void> unexpected_code(int code) {
  return smtp_fail(SmtpErrorKind::Response, fmt::format("unexpected reply code {}", code));
}

SmtpResult<void> transaction(SmtpSession& session, const Envelope& envelope, std::string_view message,
                             const std::string& params) {
  if (auto r = require_positive(session.command("MAIL FROM:<" + envelope.from + ">" + params)); !r)
    return std::unexpected(r.error());
  // One refused recipient ends the transaction before DATA, so the message goes to nobody.
  for (const auto& rcpt : envelope.recipients)
    if (auto r = require_positive(session.command("RCPT TO:<" + rcpt + ">")); !r) return std::unexpected(r.error());
  auto data = require_positive(session.command("DATA"));
  if (!data) return std::unexpected(data.error());
  if (data->severity() != 3) return unexpected_code(data->code);
  // Uses write and not command, which refuses text with line ends.
  if (auto w = session.write(smtp_data_block(message)); !w) return w;
  auto done = require_positive(session.read_reply());
  if (!done) return std::unexpected(done.error());
  if (done->severity() != 2) return unexpected_code(done->code);
  return {};
}

}  // namespace

std::string smtp_data_block(std::string_view message) {
  std::string out;
  out.reserve(message.size() + message.size() / 64 + 5);
  bool line_start = true;
  for (char c : message) {
    // The server removes one dot from a line that starts with one, and a lone dot ends the data.
    // So "a\r\n.b" is sent as "a\r\n..b". A bare CR or LF also counts as a line end here.
    if (c == '.' && line_start) out += '.';
    out += c;
    line_start = c == '\r' || c == '\n';
  }
  // The end marker is a dot alone on its line. A message ending in CRLF already supplies the line
  // end before it; for an empty message the CRLF of the DATA command does.
  if (message.empty() || message.ends_with("\r\n")) out += ".\r\n";
  else out += "\r\n.\r\n";
  return out;
}

SmtpResult<void> smtp_send(SmtpSession& session, const Envelope& envelope, std::string_view message) {
  auto params = mail_parameters(session, envelope, message);
  if (!params) {
    session.mark_broken();
    session.shutdown();
    return std::unexpected(params.error());
  }
  auto sent = transaction(session, envelope, message, *params);
  // The result is settled before the QUIT, so a failure while closing does not turn an accepted
  // message into an error.
  smtp_abort(session);
  return sent;
}

// Unlike smtp_quit, a 4xx or 5xx comes back as a reply and not as an error, so the caller must
// look at its code.
SmtpResult<SmtpReply> smtp_noop(SmtpSession& session) { return session.command("NOOP"); }

SmtpResult<SmtpReply> smtp_quit(SmtpSession& session) { return require_positive(session.command("QUIT")); }

void smtp_abort(SmtpSession& session) {
  if (!session.broken()) {
    // Marked first, so a second call skips the QUIT.
    session.mark_broken();
    (void)session.command("QUIT");
  }
  session.shutdown();
}

}  // namespace tolvard
