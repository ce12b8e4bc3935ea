#pragma once
// An OpenSSL BIO over a non-blocking socket that writes with MSG_NOSIGNAL,
// so a peer that has gone away yields EPIPE instead of killing the process.
typedef struct bio_st BIO;
typedef struct bio_method_st BIO_METHOD;

namespace tolvard::net {

// Each stream owns its method table (freed with BIO_meth_free after the
// BIO is gone), so no process-wide state is needed.
BIO_METHOD* new_socket_bio_method();
// The BIO does not own the socket. Null when OpenSSL cannot allocate it.
BIO* new_socket_bio(const BIO_METHOD* method, int fd);

}  // namespace tolvard::net
