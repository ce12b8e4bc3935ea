/*
 * Turns a host and port into one connected, non-blocking socket. connect_tcp copies the resolver's
 * list into SocketAddress values and passes them to connect_first, which starts a connect on each
 * in turn and lets finish_connect wait for the outcome. Connect failures travel as errno values
 * and become text only when stored as the last error.
 */
#include "net/tcp_connect.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "net/os_error.hpp"

namespace tolvard::net {
namespace {

struct AddrInfoFree {
  void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

// Waits for a non-blocking connect to finish; returns 0 or an errno value.
int finish_connect(int fd, std::chrono::milliseconds timeout) {
  pollfd p{fd, POLLOUT, 0};
  int r;
  do r = ::poll(&p, 1, static_cast<int>(timeout.count()));
  while (r < 0 && errno == EINTR);
  if (r < 0) return errno;
  if (r == 0) return ETIMEDOUT;
  // Writability only says that the attempt has ended; SO_ERROR tells how, 0 for connected or, say,
  // ECONNREFUSED.
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return errno;
  return err;
}

}  // namespace

Result<UniqueFd> connect_first(const std::vector<SocketAddress>& addresses,
                               std::chrono::milliseconds timeout) {
  std::string last_error = kNoAddresses;
  for (const SocketAddress& a : addresses) {
    UniqueFd fd(::socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
      last_error = os_error_text(errno);
      continue;
    }
    int err = 0;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a.address), a.length) < 0) {
      // EINPROGRESS is the normal start of a non-blocking connect; any other errno already settles
      // this address.
      err = errno == EINPROGRESS ? finish_connect(fd.get(), timeout) : errno;
    }
    if (err == 0) return fd;
    last_error = os_error_text(err);
  }
  return fail(last_error);
}

Result<UniqueFd> connect_tcp(const std::string& host, std::uint16_t port,
                             std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver may list the same address once per type, and it would be
  // tried repeatedly.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  // For EAI_SYSTEM the real cause is in errno, so it is read before any other call can change it.
  if (rc == EAI_SYSTEM) return fail(os_error_text(errno));
  if (rc != 0) return fail(gai_strerror(rc));
  std::unique_ptr<addrinfo, AddrInfoFree> list(found);
  std::vector<SocketAddress> addresses;
  for (addrinfo* a = list.get(); a; a = a->ai_next) {
    // A longer address would overrun the copy below. If none is left, connect_first reports
    // kNoAddresses.
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress s;
    std::memcpy(&s.address, a->ai_addr, a->ai_addrlen);
    s.length = a->ai_addrlen;
    s.family = a->ai_family;
    addresses.push_back(s);
  }
  return connect_first(addresses, timeout);
}

}  // namespace tolvard::net
