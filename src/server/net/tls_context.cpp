#include "net/tls_context.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace tolvard::net {

std::string take_tls_error_text() {
  std::string text;
  while (unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty()) text += "; ";
    const char* reason = ERR_reason_error_string(e);
    text += reason ? reason : buf;
  }
  return text.empty() ? std::string("unknown TLS error") : text;
}

namespace {

Result<TlsContext> make_tls_client_context() {
  ERR_clear_error();
  TlsContext ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!ctx) return fail(take_tls_error_text());
  if (SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_default_verify_paths(ctx.get()) != 1) {
    return fail(take_tls_error_text());
  }
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // A peer that drops the TCP connection without close_notify reads as an
  // ordinary end of stream, which the protocols above report themselves.
  SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  return ctx;
}

// Where OpenSSL will look for the trust store, read as OpenSSL reads it.
struct TrustSource {
  std::optional<std::string> file;
  std::optional<std::string> dir;
  bool operator==(const TrustSource&) const = default;
};

std::optional<std::string> environment(const char* name) {
  const char* value = secure_getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

TrustSource current_trust_source() {
  return {environment(X509_get_default_cert_file_env()), environment(X509_get_default_cert_dir_env())};
}

}  // namespace

Result<TlsContext> shared_tls_client_context() {
  struct Shared {
    std::mutex lock;
    TrustSource source;
    TlsContext context;
  };
  static Shared shared;
  TrustSource source = current_trust_source();
  // Held while building, so threads that arrive meanwhile wait for the one
  // build instead of each parsing the bundle.
  std::lock_guard guard(shared.lock);
  if (shared.context && shared.source == source) return shared.context;
  auto built = make_tls_client_context();
  if (!built) return built;
  shared.context = std::move(*built);
  shared.source = std::move(source);
  return shared.context;
}

}  // namespace tolvard::net
