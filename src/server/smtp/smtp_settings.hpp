#pragma once
// What the SMTP client needs to reach and log in to an account's server.
#include <chrono>
#include <cstdint>
#include <string>

#include "net/tls_context.hpp"
#include "records.hpp"
#include "wipe_text.hpp"
#include "result.hpp"

namespace tolvard {

enum class SmtpTlsMode { ImplicitTls, StartTlsRequired };

struct SmtpSettings {
  std::string host;  // also the TLS server name
  std::uint16_t port = 0;
  SmtpTlsMode tls_mode = SmtpTlsMode::StartTlsRequired;
  std::string user;
  WipedText password;  // wiped when the settings end
  std::string hello_name = "[127.0.0.1]";
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  net::TlsContext tls;  // TLS 1.2+, system trust store, host check
};

// Port 465 speaks TLS from the first byte; every other port must offer
// STARTTLS. Plain SMTP is never used.
Result<SmtpSettings> smtp_transport_for(const AccountConfig& account, const std::string& password);

}  // namespace tolvard
