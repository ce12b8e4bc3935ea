#pragma once
// The byte stream an SMTP session runs over: a TCP connection that can be
// upgraded to TLS in place. The client is written against this interface
// only, so the dialogue does not depend on how the bytes travel.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "smtp/smtp_error.hpp"

namespace tolvard {

class SmtpStream {
 public:
  virtual ~SmtpStream() = default;
  // Reads at most out.size() bytes; 0 means the peer closed the connection.
  virtual SmtpResult<std::size_t> read_some(std::span<char> out) = 0;
  virtual SmtpResult<void> write_all(std::string_view bytes) = 0;
  // True when bytes from the peer already wait to be read.
  virtual bool input_pending() = 0;
  // TLS handshake on the open connection, `host` as the server name.
  virtual SmtpResult<void> start_tls(const std::string& host) = 0;
  // Shuts the connection down in both directions; never fails.
  virtual void shutdown() = 0;
};

}  // namespace tolvard
