#pragma once
// One TCP connection, plain or wrapped in TLS, with a time limit on every
// wait for progress. Used by the IMAP client (implicit TLS) and the SMTP
// client (implicit TLS, or plain followed by STARTTLS).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/io_limits.hpp"
#include "net/tls_context.hpp"
#include "net/unique_fd.hpp"
#include "result.hpp"

typedef struct ssl_st SSL;
typedef struct bio_method_st BIO_METHOD;

namespace tolvard::net {

class NetStream {
 public:
  // Plain TCP to the first address of `host` that accepts.
  static Result<NetStream> connect(const std::string& host, std::uint16_t port,
                                   std::chrono::milliseconds timeout = kIoTimeout);

  NetStream(NetStream&&) noexcept;
  NetStream& operator=(NetStream&&) noexcept;
  ~NetStream();

  // TLS handshake in place (right after connect for implicit TLS, or after
  // the peer agreed to STARTTLS). `server_name` is sent as SNI and the
  // certificate must match it (a DNS name or an IP address literal).
  Result<void> start_tls(const TlsContext& ctx, const std::string& server_name);
  bool is_tls() const { return ssl_ != nullptr; }

  // Bytes read into buf; 0 means the peer closed the connection.
  Result<std::size_t> read_some(char* buf, std::size_t size);
  Result<void> write_all(std::string_view data);

  // Limit for every later wait; std::nullopt waits without a limit.
  void set_timeout(std::optional<std::chrono::milliseconds> limit) { timeout_ = limit; }
  // True when the last failed read or write failed because the limit ran out.
  bool timed_out() const { return timed_out_; }
  // A point in time after which every wait fails at once (the total time of
  // one IMAP command); std::nullopt removes it. The per-wait limit above
  // still applies before it.
  void set_deadline(std::optional<std::chrono::steady_clock::time_point> deadline) { deadline_ = deadline; }
  // True when the last failed read or write failed because the deadline passed.
  bool deadline_passed() const { return deadline_passed_; }
  Result<void> set_nodelay(bool on);
  // True when bytes from the peer already wait, decrypted or on the socket
  // (SMTP refuses bytes that arrive before its TLS handshake).
  bool input_pending();

  // Sends close_notify when TLS is up (best effort) and closes the socket.
  void close();

 private:
  explicit NetStream(UniqueFd fd) : fd_(std::move(fd)) {}
  // Waits until the socket is readable (POLLIN) or writable (POLLOUT).
  Result<void> wait_for(short events);
  std::string tls_failure(int ssl_result);

  UniqueFd fd_;
  SSL* ssl_ = nullptr;
  BIO_METHOD* bio_method_ = nullptr;
  std::optional<std::chrono::milliseconds> timeout_ = kIoTimeout;
  bool timed_out_ = false;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool deadline_passed_ = false;
};

}  // namespace tolvard::net
