#include "smtp/smtp_settings.hpp"

#include "smtp/smtp_error.hpp"

namespace tolvard {

Result<SmtpSettings> smtp_transport_for(const AccountConfig& account, const std::string& password) {
  SmtpSettings s;
  s.user = account.address;
  s.password = password;
  s.port = account.smtp_port;
  s.tls_mode = account.smtp_port == 465 ? SmtpTlsMode::ImplicitTls : SmtpTlsMode::StartTlsRequired;
  s.host = account.smtp_host;
  auto tls = net::make_tls_client_context();
  if (!tls) return fail("SMTP 配置错误：" + SmtpError{SmtpErrorKind::Tls, tls.error()}.text());
  s.tls = std::move(*tls);
  return s;
}

}  // namespace tolvard
