#pragma once
// The SMTP stream over the program's TCP/TLS connection.
#include <memory>

#include "net/net_stream.hpp"
#include "net/tls_context.hpp"
#include "smtp/smtp_settings.hpp"
#include "smtp/smtp_stream.hpp"

namespace tolvard {

// Resolves and connects (each address with the settings' time-out), sets
// TCP_NODELAY and, for ImplicitTls, runs the handshake at once.
SmtpResult<std::unique_ptr<SmtpStream>> connect_smtp_stream(const SmtpSettings& settings);

}  // namespace tolvard
