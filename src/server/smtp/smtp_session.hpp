#pragma once
// An open, authenticated SMTP session and the operations on it.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "builder/build_message.hpp"
#include "smtp/smtp_error.hpp"
#include "smtp/smtp_reply.hpp"
#include "smtp/smtp_settings.hpp"
#include "smtp/smtp_stream.hpp"

namespace tolvard {

class SmtpSession {
 public:
  explicit SmtpSession(std::unique_ptr<SmtpStream> stream) : stream_(std::move(stream)) {}

  // One command line (CRLF added here) and its reply. A line holding CR or
  // LF is refused before anything is written.
  SmtpResult<SmtpReply> command(std::string_view line);
  SmtpResult<SmtpReply> read_reply();
  SmtpResult<void> write(std::string_view bytes);

  // The extensions of the last EHLO reply, keyword upper-cased -> parameters.
  void set_extensions(const SmtpReply& ehlo);
  bool has_extension(std::string_view keyword) const;
  bool has_auth_mechanism(std::string_view mechanism) const;

  // True when the server sent bytes that nothing has asked for yet.
  bool input_waiting();
  SmtpResult<void> start_tls(const std::string& host);

  bool broken() const { return broken_; }
  void mark_broken() { broken_ = true; }
  void shutdown();

 private:
  std::unique_ptr<SmtpStream> stream_;
  std::string buffer_;  // read but not yet parsed
  std::map<std::string, std::string, std::less<>> extensions_;
  std::vector<std::string> mechanisms_;
  bool broken_ = false;
  bool closed_ = false;
};

// A 4xx reply becomes a transient error, a 5xx a permanent one.
SmtpResult<SmtpReply> require_positive(SmtpResult<SmtpReply> reply);

// Greeting, EHLO, STARTTLS when the mode needs it, AUTH, over `stream`,
// which is already connected (and in TLS for ImplicitTls).
SmtpResult<SmtpSession> open_smtp_session_on(std::unique_ptr<SmtpStream> stream, const SmtpSettings& settings);
// Resolves, connects and opens the session.
SmtpResult<SmtpSession> open_smtp_session(const SmtpSettings& settings);

// MAIL FROM, RCPT TO (in envelope order), DATA; closes the session in
// every case.
SmtpResult<void> smtp_send(SmtpSession& session, const Envelope& envelope, std::string_view message);
SmtpResult<SmtpReply> smtp_noop(SmtpSession& session);
SmtpResult<SmtpReply> smtp_quit(SmtpSession& session);
// QUIT once unless already broken, then shut the connection down.
void smtp_abort(SmtpSession& session);

// Dot-stuffs `message` and appends the end-of-data marker.
std::string smtp_data_block(std::string_view message);

}  // namespace tolvard
