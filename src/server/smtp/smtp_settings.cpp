#include "smtp/smtp_settings.hpp"

#include "smtp/smtp_error.hpp"

namespace tolvard {

namespace {

// The name sent for SNI and checked against the certificate: a DNS name or
// an IP address literal. Anything else cannot be verified, so it is refused
// here rather than after a connection was made.
bool usable_server_name(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_' || c == ':';
    if (!ok) return false;
  }
  return true;
}

Result<SmtpSettings> config_error(const std::string& tls_text) {
  return fail("SMTP 配置错误：" + SmtpError{SmtpErrorKind::Tls, tls_text}.text());
}

}  // namespace

Result<SmtpSettings> smtp_transport_for(const AccountConfig& account, const std::string& password) {
  SmtpSettings s;
  s.user = account.address;
  s.password.text = password;
  s.port = account.smtp_port;
  s.tls_mode = account.smtp_port == 465 ? SmtpTlsMode::ImplicitTls : SmtpTlsMode::StartTlsRequired;
  s.host = account.smtp_host;
  if (!usable_server_name(s.host)) return config_error("invalid server name");
  auto tls = net::shared_tls_client_context();
  if (!tls) return config_error(tls.error());
  s.tls = std::move(*tls);
  return s;
}

}  // namespace tolvard
