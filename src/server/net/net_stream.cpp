/*
 * Moves bytes over a TCP socket, directly at first and through OpenSSL once start_tls() has set
 * ssl_, behind the same read and write calls. Each transfer is attempted first, and only when it
 * would block does wait_for() poll, bounded by the idle timeout and the overall deadline, before
 * the attempt is repeated. A wait that runs out leaves its cause in timed_out_ and
 * deadline_passed_, which the next read or write clears. close() releases everything and may be
 * called repeatedly.
 */
#include "net/net_stream.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "net/os_error.hpp"
#include "net/socket_bio.hpp"
#include "net/tcp_connect.hpp"

namespace tolvard::net {
namespace {

bool is_ip_literal(const std::string& host) {
  in6_addr a6;
  in_addr a4;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

}  // namespace

// The timeout bounds the connecting only; it is not handed on to the stream.
Result<NetStream> NetStream::connect(const std::string& host, std::uint16_t port,
                                     std::chrono::milliseconds timeout) {
  auto fd = connect_tcp(host, port, timeout);
  if (!fd) return fail(fd.error());
  return NetStream(std::move(*fd));
}

// The raw pointers are nulled in the source, so its destructor does not free them a second time.
NetStream::NetStream(NetStream&& o) noexcept
    : fd_(std::move(o.fd_)),
      ssl_(std::exchange(o.ssl_, nullptr)),
      bio_method_(std::exchange(o.bio_method_, nullptr)),
      timeout_(o.timeout_),
      timed_out_(o.timed_out_),
      deadline_(o.deadline_),
      deadline_passed_(o.deadline_passed_) {}

// The old connection is closed before the new one is taken over. Without the self check, that
// would destroy the very resources being moved.
NetStream& NetStream::operator=(NetStream&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = std::move(o.fd_);
    ssl_ = std::exchange(o.ssl_, nullptr);
    bio_method_ = std::exchange(o.bio_method_, nullptr);
    timeout_ = o.timeout_;
    timed_out_ = o.timed_out_;
    deadline_ = o.deadline_;
    deadline_passed_ = o.deadline_passed_;
  }
  return *this;
}

NetStream::~NetStream() { close(); }

// The order matters: SSL_shutdown may still write to the socket, and SSL_free releases the BIO,
// which relies on bio_method_. So the method goes after the SSL object and the descriptor last.
void NetStream::close() {
  if (ssl_) {
    // One attempt only: a peer that is gone must not hold the caller up.
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (bio_method_) BIO_meth_free(bio_method_);
  bio_method_ = nullptr;
  fd_.reset();
}

// Waits for whichever limit comes first. With a timeout of 60000 ms and 1500 ms left to the
// deadline, poll gets 1500; when that runs out, the loop comes round and the deadline check
// reports it.
Result<void> NetStream::wait_for(short events) {
  using namespace std::chrono;
  pollfd p{fd_.get(), events, 0};
  for (;;) {
    int limit = timeout_ ? static_cast<int>(timeout_->count()) : -1;
    bool deadline_first = false;
    if (deadline_) {
      // Rounded up, so that a remaining 0.4 ms waits 1 ms instead of counting as already passed.
      const auto left = ceil<milliseconds>(*deadline_ - steady_clock::now()).count();
      if (left <= 0) {
        timed_out_ = deadline_passed_ = true;
        return fail(os_error_text(ETIMEDOUT));
      }
      if (limit < 0 || left < limit) {
        limit = static_cast<int>(std::min<long long>(left, 1 << 30));
        deadline_first = true;
      }
    }
    int r = ::poll(&p, 1, limit);
    // An error or hang-up on the socket also ends the wait; the repeated read or write then finds
    // the actual cause.
    if (r > 0) return {};
    if (r == 0) {
      if (deadline_first) continue;  // reported by the check above
      timed_out_ = true;
      return fail(os_error_text(ETIMEDOUT));
    }
    if (errno != EINTR) return fail(os_error_text(errno));
  }
}

std::string NetStream::tls_failure(int ssl_result) {
  int kind = SSL_get_error(ssl_, ssl_result);
  if (kind == SSL_ERROR_SYSCALL) {
    // errno is saved before another library call can change it. Zero means the peer vanished
    // without a system error, which is reported as a reset.
    int err = errno;
    ERR_clear_error();
    if (err == 0) err = ECONNRESET;
    return os_error_text(err);
  }
  std::string text = take_tls_error_text();
  long verify = SSL_get_verify_result(ssl_);
  if (verify != X509_V_OK) {
    text += ": ";
    text += X509_verify_cert_error_string(verify);
  }
  return text;
}

// Every failure path ends in close(), so a stream whose handshake failed cannot go on in plain
// text.
Result<void> NetStream::start_tls(const TlsContext& ctx, const std::string& server_name) {
  ERR_clear_error();
  ssl_ = SSL_new(ctx.get());
  bio_method_ = ssl_ ? new_socket_bio_method() : nullptr;
  BIO* bio = bio_method_ ? new_socket_bio(bio_method_, fd_.get()) : nullptr;
  // Each step above is skipped when the one before it gave null, so this single test covers all
  // three.
  if (!bio) {
    std::string text = take_tls_error_text();
    close();
    return fail(text);
  }
  // Hands the BIO over to ssl_, so SSL_free releases it from here on.
  SSL_set_bio(ssl_, bio, bio);
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
  // Refuses certificate names with a wildcard inside a label, such as www*.
  X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  bool names_ok;
  if (is_ip_literal(server_name)) {
    names_ok = X509_VERIFY_PARAM_set1_ip_asc(param, server_name.c_str()) == 1;
  } else {
    // The expected name must be set before SSL_connect, because the certificate is verified during
    // the handshake. Server name indication is sent for host names only, as it does not allow IP
    // addresses.
    names_ok = SSL_set_tlsext_host_name(ssl_, server_name.c_str()) == 1 &&
               X509_VERIFY_PARAM_set1_host(param, server_name.c_str(), server_name.size()) == 1;
  }
  if (!names_ok) {
    std::string text = take_tls_error_text();
    close();
    return fail(text);
  }
  for (;;) {
    int r = SSL_connect(ssl_);
    if (r == 1) return {};
    int kind = SSL_get_error(ssl_, r);
    Result<void> waited;
    if (kind == SSL_ERROR_WANT_READ) {
      waited = wait_for(POLLIN);
    } else if (kind == SSL_ERROR_WANT_WRITE) {
      waited = wait_for(POLLOUT);
    } else {
      // The text is built before close(), which frees the ssl_ that tls_failure() reads.
      std::string text = r == 0 && kind == SSL_ERROR_SYSCALL ? os_error_text(ECONNRESET)
                                                              : tls_failure(r);
      close();
      return fail(text);
    }
    if (!waited) {
      close();
      return waited;
    }
  }
}

// A result of 0 means the peer has ended the stream, by a TLS close notice or a plain TCP close; a
// short count is normal.
Result<std::size_t> NetStream::read_some(char* buf, std::size_t size) {
  timed_out_ = deadline_passed_ = false;
  for (;;) {
    Result<void> waited;
    if (ssl_) {
      // SSL_get_error also looks at the thread's error queue, so a leftover entry could make a
      // mere wait look like a failure.
      ERR_clear_error();
      std::size_t got = 0;
      int r = SSL_read_ex(ssl_, buf, size, &got);
      if (r == 1) return got;
      int kind = SSL_get_error(ssl_, r);
      if (kind == SSL_ERROR_ZERO_RETURN) return 0;
      // TLS may need the opposite direction to make progress, so either wait can occur in a read
      // and in a write.
      if (kind == SSL_ERROR_WANT_READ) {
        waited = wait_for(POLLIN);
      } else if (kind == SSL_ERROR_WANT_WRITE) {
        waited = wait_for(POLLOUT);
      } else {
        return fail(tls_failure(r));
      }
    } else {
      ssize_t r = ::recv(fd_.get(), buf, size, 0);
      if (r >= 0) return static_cast<std::size_t>(r);
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(os_error_text(errno));
      waited = wait_for(POLLIN);
    }
    if (!waited) return fail(waited.error());
  }
}

Result<void> NetStream::write_all(std::string_view data) {
  timed_out_ = deadline_passed_ = false;
  while (!data.empty()) {
    Result<void> waited;
    if (ssl_) {
      ERR_clear_error();
      std::size_t put = 0;
      // After a wait, `data` is unchanged and the retry passes the same bytes, as OpenSSL requires
      // of a repeated write.
      int r = SSL_write_ex(ssl_, data.data(), data.size(), &put);
      if (r == 1) {
        data.remove_prefix(put);
        continue;
      }
      int kind = SSL_get_error(ssl_, r);
      if (kind == SSL_ERROR_WANT_WRITE) {
        waited = wait_for(POLLOUT);
      } else if (kind == SSL_ERROR_WANT_READ) {
        waited = wait_for(POLLIN);
      } else {
        return fail(tls_failure(r));
      }
    } else {
      // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
      // that would end the process.
      ssize_t r = ::send(fd_.get(), data.data(), data.size(), MSG_NOSIGNAL);
      if (r >= 0) {
        data.remove_prefix(static_cast<std::size_t>(r));
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return fail(os_error_text(errno));
      waited = wait_for(POLLOUT);
    }
    if (!waited) return waited;
  }
  return {};
}

bool NetStream::input_pending() {
  // Bytes OpenSSL has already decrypted are no longer in the socket, so poll alone would miss
  // them.
  if (ssl_ && SSL_pending(ssl_) > 0) return true;
  pollfd p{fd_.get(), POLLIN, 0};
  int r;
  do r = ::poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  // Also true when the peer has closed, since end of stream counts as readable; the next read then
  // returns 0.
  return r > 0 && (p.revents & POLLIN);
}

Result<void> NetStream::set_nodelay(bool on) {
  int value = on ? 1 : 0;
  if (::setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) < 0) {
    return fail(os_error_text(errno));
  }
  return {};
}

}  // namespace tolvard::net
