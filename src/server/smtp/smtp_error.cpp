/*
 * Turns an SMTP error into the text a user reads: a phrase chosen by its kind, then the detail
 * after a colon when there is one.
 */
#include "smtp/smtp_error.hpp"

#include <fmt/format.h>

namespace tolvard {

std::string SmtpError::text() const {
  std::string head;
  switch (kind) {
    case SmtpErrorKind::Transient: head = fmt::format("transient error ({})", code); break;
    case SmtpErrorKind::Permanent: head = fmt::format("permanent error ({})", code); break;
    case SmtpErrorKind::Response: head = "response error"; break;
    case SmtpErrorKind::Client: head = "internal client error"; break;
    case SmtpErrorKind::Connection: head = "Connection error"; break;
    case SmtpErrorKind::Network: head = "network error"; break;
    case SmtpErrorKind::Tls: head = "tls error"; break;
  }
  if (detail.empty()) return head;
  // Code 550 with detail "no such user" gives "permanent error (550): no such user".
  return head + ": " + detail;
}

}  // namespace tolvard
