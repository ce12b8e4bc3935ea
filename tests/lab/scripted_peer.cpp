/*
 * Runs a test's script against one client at a time on a loopback port, over plain TCP or TLS. A
 * background thread accepts a connection, wraps it in a PeerConnection, does the handshake first
 * when TLS is implicit, and passes it to the script with a running index. Reads pull bytes through
 * fill() into a buffer; read_line() cuts lines from it and records them under the mutex that
 * received() also takes. The destructor ends the accept loop, then waits for the thread.
 */
#include "scripted_peer.hpp"

#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tolvard::lab {

PeerConnection::PeerConnection(int fd, SSL_CTX* tls, std::function<void(std::string)> record)
    : fd_(fd), tls_(tls), record_(std::move(record)) {
  // A script waiting for a client that never writes must not hang a test.
  timeval limit{10, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

PeerConnection::~PeerConnection() { close(); }

bool PeerConnection::start_tls() {
  if (!tls_) return false;
  ssl_ = SSL_new(tls_);
  SSL_set_fd(ssl_, fd_);
  if (SSL_accept(ssl_) != 1) {
    ERR_clear_error();
    return false;
  }
  return true;
}

void PeerConnection::close() {
  if (fd_ >= 0) {
    // Bytes left unread would make the kernel reset the connection; the
    // scripts mean an orderly close.
    if (ssl_) SSL_shutdown(ssl_);
    ::shutdown(fd_, SHUT_WR);
    char sink[4096];
    while (::recv(fd_, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
  }
  if (ssl_) {
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (fd_ >= 0) ::close(fd_);
  // The -1 turns a second close(), such as the destructor's after the script's own, into a no-op,
  // and makes later sends and reads return at once.
  fd_ = -1;
}

void PeerConnection::send(std::string_view bytes) {
  if (fd_ < 0) return;
  while (!bytes.empty()) {
    int n = ssl_ ? SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()))
                 : static_cast<int>(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PeerConnection::fill() {
  if (fd_ < 0) return false;
  char buf[16384];
  int n = ssl_ ? SSL_read(ssl_, buf, sizeof buf) : static_cast<int>(::recv(fd_, buf, sizeof buf, 0));
  if (n <= 0) return false;
  buffer_.append(buf, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> PeerConnection::read_line() {
  for (;;) {
    std::size_t lf = buffer_.find('\n');
    // For "a1 NOOP\r\n" lf is 8: nine bytes leave the buffer, and dropping the CR leaves "a1 NOOP"
    // to record.
    if (lf != std::string::npos) {
      std::string line = buffer_.substr(0, lf);
      buffer_.erase(0, lf + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      record_(line);
      return line;
    }
    if (!fill()) return std::nullopt;
  }
}

std::string PeerConnection::read_bytes(std::size_t n) {
  // One fill() may bring more than n bytes; the surplus stays in buffer_ for the next read. These
  // bytes are not recorded, unlike lines.
  while (buffer_.size() < n && fill()) {
  }
  std::string out = buffer_.substr(0, n);
  buffer_.erase(0, out.size());
  return out;
}

ScriptedPeer::ScriptedPeer(std::optional<TestCa::ServerCert> cert, Script script,
                           bool implicit_tls)
    : implicit_tls_(implicit_tls), script_(std::move(script)) {
  if (cert) {
    tls_ = SSL_CTX_new(TLS_server_method());
    if (!tls_ || SSL_CTX_use_certificate_chain_file(tls_, cert->cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_, cert->key.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("scripted peer: cannot load certificate");
    }
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero so that the kernel picks a free one, which getsockname() then writes back
  // into a.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listen_fd_, 8) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    throw std::runtime_error("scripted peer: cannot listen");
  }
  port_ = ntohs(a.sin_port);
  // Started last, because serve() uses the socket, tls_ and script_ from its first step.
  thread_ = std::thread([this] { serve(); });
}

ScriptedPeer::~ScriptedPeer() {
  ::shutdown(listen_fd_, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
  if (tls_) SSL_CTX_free(tls_);
}

void ScriptedPeer::serve() {
  // A failed implicit handshake still uses up its index: if connection 0 fails, the script first
  // runs with 1.
  for (int index = 0;; ++index) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    PeerConnection conn(fd, tls_, [this](std::string line) {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(line));
    });
    if (tls_ && implicit_tls_ && !conn.start_tls()) continue;
    script_(conn, index);
  }
}

std::vector<std::string> ScriptedPeer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// Without a space find() gives npos, so the whole line is the tag.
std::string tag_of(std::string_view line) { return std::string(line.substr(0, line.find(' '))); }

}  // namespace tolvard::lab
