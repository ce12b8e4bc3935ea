/*
 * Carries bytes between OpenSSL and a non-blocking socket. The descriptor is kept in the BIO's
 * data pointer, where the callbacks find it, and a would-block result is passed on as a retry
 * flag.
 */
#include "net/socket_bio.hpp"

#include <openssl/bio.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>

namespace tolvard::net {
namespace {

int fd_of(BIO* b) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(b))); }

bool is_retry(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

int bio_write(BIO* b, const char* data, int len) {
  BIO_clear_retry_flags(b);
  ssize_t r = ::send(fd_of(b), data, static_cast<std::size_t>(len), MSG_NOSIGNAL);
  // Without the flag OpenSSL would take a full send buffer for a fatal error instead of asking its
  // caller to wait and repeat.
  if (r < 0 && is_retry(errno)) BIO_set_retry_write(b);
  return static_cast<int>(r);
}

int bio_read(BIO* b, char* data, int len) {
  BIO_clear_retry_flags(b);
  ssize_t r = ::recv(fd_of(b), data, static_cast<std::size_t>(len), 0);
  if (r < 0 && is_retry(errno)) BIO_set_retry_read(b);
  return static_cast<int>(r);
}

// OpenSSL flushes during the handshake and fails it on 0, so flush reports success although
// nothing is buffered here.
long bio_ctrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int bio_puts(BIO* b, const char* text) {
  int len = 0;
  while (text[len]) ++len;
  return bio_write(b, text, len);
}

}  // namespace

BIO_METHOD* new_socket_bio_method() {
  BIO_METHOD* m = BIO_meth_new(BIO_TYPE_SOURCE_SINK, "nosignal socket");
  if (m) {
    BIO_meth_set_write(m, bio_write);
    BIO_meth_set_read(m, bio_read);
    BIO_meth_set_puts(m, bio_puts);
    BIO_meth_set_ctrl(m, bio_ctrl);
  }
  return m;
}

BIO* new_socket_bio(const BIO_METHOD* method, int fd) {
  BIO* b = BIO_new(method);
  if (!b) return nullptr;
  BIO_set_data(b, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  // OpenSSL refuses reads and writes on a BIO until it is marked initialised.
  BIO_set_init(b, 1);
  return b;
}

}  // namespace tolvard::net
