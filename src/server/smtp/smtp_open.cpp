// The opening sequence: greeting, EHLO, STARTTLS, EHLO again, AUTH.
#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "builder/strict_base64.hpp"
#include "smtp/smtp_session.hpp"
#include "wipe_text.hpp"

namespace tolvard {

namespace {

// Folds only A to Z, so the locale plays no part; other bytes must be equal.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// The prompts servers are known to send for AUTH LOGIN, compared whole.
constexpr std::array<std::string_view, 4> user_prompts = {"Username", "Username:", "User Name",
                                                          std::string_view("User Name\0", 10)};
// The last form ends in a NUL byte. It needs the explicit length 9, since a view made from the
// bare literal would stop before the NUL.
constexpr std::array<std::string_view, 3> password_prompts = {"Password", "Password:",
                                                              std::string_view("Password\0", 9)};
// Bounds the loop in auth_login: the tenth 334 reply ends the login with an error, so a server
// that keeps asking cannot hold the client.
constexpr int max_login_prompts = 9;

bool one_of(const auto& prompts, std::string_view text) {
  return std::ranges::any_of(prompts, [&](std::string_view p) { return equal_ignoring_ascii_case(p, text); });
}

// Each buffer that held the password is wiped as soon as it has been sent.
SmtpResult<SmtpReply> auth_plain(SmtpSession& session, const SmtpSettings& settings) {
  const std::string& password = settings.password.text;
  WipedText token;
  token.text.reserve(settings.user.size() + password.size() + 2);
  // The PLAIN message is an authorization identity, left empty here, then NUL, user, NUL,
  // password.
  token.text += '\0';
  token.text += settings.user;
  token.text += '\0';
  token.text += password;
  WipedText line;
  // "AUTH PLAIN " has 11 characters, and Base64 writes 4 for each started group of 3 bytes: a
  // 10-byte token needs (10 + 2) / 3 * 4 = 16. With the room reserved the string does not
  // reallocate, which would leave a part of the password in freed memory that the wipe cannot
  // reach.
  line.text.reserve(11 + (token.text.size() + 2) / 3 * 4);
  line.text = "AUTH PLAIN ";
  append_base64(line.text, token.text);
  auto reply = require_positive(session.command(line.text));
  // The credentials went with the command; a challenge has nothing to answer.
  if (reply && reply->code == 334) return smtp_fail(SmtpErrorKind::Client, smtp_text::unrecognized_challenge);
  return reply;
}

// Picks each answer by the decoded prompt and not by its position, so the server may ask in either
// order. Any reply other than 334 ends the loop, and authenticate judges it.
SmtpResult<SmtpReply> auth_login(SmtpSession& session, const SmtpSettings& settings) {
  auto reply = require_positive(session.command("AUTH LOGIN"));
  int prompts = 0;
  while (reply && reply->code == 334) {
    if (++prompts > max_login_prompts) return smtp_fail(SmtpErrorKind::Response, smtp_text::too_many_challenges);
    const auto prompt = decode_base64_strict(reply->lines.empty() ? std::string{} : reply->lines.front());
    WipedText answer;
    if (prompt && one_of(user_prompts, *prompt)) answer.text = encode_base64(settings.user);
    else if (prompt && one_of(password_prompts, *prompt)) answer.text = encode_base64(settings.password.text);
    else return smtp_fail(SmtpErrorKind::Client, smtp_text::unrecognized_challenge);
    reply = require_positive(session.command(answer.text));
  }
  return reply;
}

SmtpResult<void> authenticate(SmtpSession& session, const SmtpSettings& settings) {
  SmtpResult<SmtpReply> reply;
  // PLAIN wins when both are offered. A refused PLAIN login is not tried again with LOGIN.
  if (session.has_auth_mechanism("PLAIN")) reply = auth_plain(session, settings);
  else if (session.has_auth_mechanism("LOGIN")) reply = auth_login(session, settings);
  else return smtp_fail(SmtpErrorKind::Client, smtp_text::no_mechanism);
  if (!reply) return std::unexpected(reply.error());
  // require_positive also lets 3xx through, but only a 2xx means that the login succeeded.
  if (reply->severity() != 2)
    return smtp_fail(SmtpErrorKind::Response, fmt::format("unexpected reply code {}", reply->code));
  return {};
}

SmtpResult<void> ehlo(SmtpSession& session, const SmtpSettings& settings) {
  auto reply = require_positive(session.command("EHLO " + settings.hello_name));
  if (!reply) return std::unexpected(reply.error());
  session.set_extensions(*reply);
  return {};
}

SmtpResult<void> opening(SmtpSession& session, const SmtpSettings& settings) {
  if (auto greeting = require_positive(session.read_reply()); !greeting) return std::unexpected(greeting.error());
  if (auto r = ehlo(session, settings); !r) return r;
  if (settings.tls_mode == SmtpTlsMode::StartTlsRequired) {
    // Ending here keeps the credentials off an unencrypted connection, since authenticate comes
    // after the upgrade.
    if (!session.has_extension("STARTTLS")) return smtp_fail(SmtpErrorKind::Client, smtp_text::no_starttls);
    if (auto r = require_positive(session.command("STARTTLS")); !r) return std::unexpected(r.error());
    // Bytes sent before the handshake would be read as if they came over
    // TLS: a man in the middle could inject commands' replies this way.
    if (session.input_waiting()) return smtp_fail(SmtpErrorKind::Response, smtp_text::data_after_starttls);
    if (auto r = session.start_tls(settings.host); !r) return r;
    // The first list of extensions arrived unprotected. Asking again replaces it, so authenticate
    // chooses from the mechanisms announced under TLS.
    if (auto r = ehlo(session, settings); !r) return r;
  }
  return authenticate(session, settings);
}

}  // namespace

// When the opening fails, the connection is shut down without a QUIT, and the caller gets the
// error of the step that failed.
SmtpResult<SmtpSession> open_smtp_session_on(std::unique_ptr<SmtpStream> stream, const SmtpSettings& settings) {
  SmtpSession session(std::move(stream));
  if (auto r = opening(session, settings); !r) {
    session.mark_broken();
    session.shutdown();
    return std::unexpected(r.error());
  }
  return session;
}

}  // namespace tolvard
