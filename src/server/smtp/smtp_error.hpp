#pragma once
// The SMTP client's error: a kind and an optional detail. Its text form is
// what the user finally reads inside "发送失败：{}" and its siblings.
#include <expected>
#include <string>

namespace tolvard {

enum class SmtpErrorKind {
  Transient,   // a 4xx reply where a positive one was needed
  Permanent,   // a 5xx reply where a positive one was needed
  Response,    // an unusable or unexpected reply
  Client,      // refused by the client itself before anything was written
  Connection,  // no TCP connection
  Network,     // a read or write failed or timed out
  Tls,
};

struct SmtpError {
  SmtpErrorKind kind;
  std::string detail;  // empty: no detail
  int code = 0;        // reply code of Transient and Permanent

  std::string text() const;
};

template <class T>
using SmtpResult = std::expected<T, SmtpError>;

inline std::unexpected<SmtpError> smtp_fail(SmtpErrorKind kind, std::string detail, int code = 0) {
  return std::unexpected(SmtpError{kind, std::move(detail), code});
}

// The fixed details of the client and response kinds.
namespace smtp_text {
inline constexpr const char* too_large = "SMTP response too large";
inline constexpr const char* incomplete = "incomplete response";
inline constexpr const char* data_after_starttls = "unexpected data after the STARTTLS reply";
inline constexpr const char* too_many_challenges = "Unexpected number of challenges";
inline constexpr const char* need_smtputf8 = "Envelope contains non-ascii chars but server does not support SMTPUTF8";
inline constexpr const char* need_8bitmime = "Message contains non-ascii chars but server does not support 8BITMIME";
inline constexpr const char* no_starttls = "STARTTLS is not supported on this server";
inline constexpr const char* no_mechanism = "No compatible authentication mechanism was found";
inline constexpr const char* unrecognized_challenge = "Unrecognized challenge";
inline constexpr const char* not_single_line = "the command is not a single line";
inline constexpr const char* no_address = "could not resolve to any address";
}  // namespace smtp_text

}  // namespace tolvard
