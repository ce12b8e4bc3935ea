#pragma once
// The one TLS client configuration of the program: TLS 1.2 or later, the
// system trust store (SSL_CERT_FILE / SSL_CERT_DIR honoured), peer
// verification always on, no client certificate.
#include <memory>
#include <string>

#include "result.hpp"

typedef struct ssl_ctx_st SSL_CTX;

namespace tolvard::net {

using TlsContext = std::shared_ptr<SSL_CTX>;

// The context every connection of the process starts from. Parsing the CA
// bundle costs more than a handshake, so it is built on first use and only
// again when SSL_CERT_FILE or SSL_CERT_DIR name another store; it is never
// changed once built, and OpenSSL lets any number of threads create
// connections from it. A failed build is not kept: the next call tries again.
// Error: OpenSSL's own text (callers wrap it in their set-up message).
Result<TlsContext> shared_tls_client_context();

// The reason texts queued by OpenSSL, joined by "; ", queue cleared.
std::string take_tls_error_text();

}  // namespace tolvard::net
