/*
 * Accepts loopback connections on a port the kernel picks and gives each its own connection to the
 * target and its own thread, which copies bytes both ways and adds them to two shared atomic
 * counters. One pipe stops all of it: the destructor writes a byte, the acceptor and the pumps
 * notice it in poll and return, and only after joining them are the listening socket and the pipe
 * closed.
 */
#include "byte_relay.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tolvard::lab {

namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE, which by default would end the whole process.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n, size -= static_cast<std::size_t>(n);
  }
  return true;
}

void no_delay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

ByteRelay::ByteRelay(std::uint16_t target_port) : target_(target_port) {
  if (::pipe2(stop_pipe_, O_CLOEXEC) < 0) throw std::runtime_error("relay: pipe failed");
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ||
      ::listen(listen_fd_, 64) < 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) < 0) {
    throw std::runtime_error("relay: cannot listen on 127.0.0.1");
  }
  // bind asked for port 0, so the real number is known only from what getsockname wrote into a.
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

ByteRelay::~ByteRelay() {
  // No thread reads this byte, so the pipe stays readable and one write wakes the acceptor and
  // every pump.
  char stop = 1;
  (void)!::write(stop_pipe_[1], &stop, 1);
  // The acceptor goes first: once it has ended nothing adds to pumps_, so the loop below needs no
  // lock.
  acceptor_.join();
  for (auto& t : pumps_) t.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

void ByteRelay::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    pumps_.emplace_back([this, client] { pump(client); });
  }
}

void ByteRelay::pump(int client) {
  int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(target_);
  if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    if (server >= 0) ::close(server);
    ::close(client);
    return;
  }
  no_delay(client), no_delay(server);
  std::vector<char> buffer(1 << 16);
  for (bool open = true; open;) {
    pollfd fds[3] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) continue;
    if (fds[2].revents) break;
    for (int side = 0; side < 2 && open; ++side) {
      if (!fds[side].revents) continue;
      ssize_t n = ::recv(fds[side].fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) {
        open = false;
        break;
      }
      (side == 1 ? from_server_ : to_server_) += static_cast<std::uint64_t>(n);
      // Index 0 is the client and 1 the server, so 1 - side is the opposite end.
      if (!write_all(fds[1 - side].fd, buffer.data(), static_cast<std::size_t>(n))) open = false;
    }
  }
  ::close(client);
  ::close(server);
}

}  // namespace tolvard::lab
