/*
 * Answers connections on a free loopback port with a fixed 200 reply and keeps the first line of
 * each request. One thread serves them in turn, while seen() reads the lines under mutex_ from the
 * caller's thread. The destructor has to join that thread before it closes the socket being
 * polled.
 */
#include "request_counter.hpp"

#include "child_process.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace tolvard::testkit {

RequestCounter::RequestCounter() {
  fd_ = bind_loopback(port_);
  listen(fd_, 16);
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 100 ms limit lets the loop notice stop_ when nobody connects.
      if (poll(&p, 1, 100) <= 0) continue;
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      ++connections_;
      char buf[4096];
      pollfd r{c, POLLIN, 0};
      ssize_t n = poll(&r, 1, 1000) > 0 ? read(c, buf, sizeof buf) : 0;
      {
        std::string request(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        std::lock_guard lock(mutex_);
        if (!request.empty()) {
          ++count_;
          lines_.push_back(request.substr(0, request.find("\r\n")));
        }
      }
      std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      (void)write(c, reply.data(), reply.size());
      close(c);
    }
  });
}

std::string RequestCounter::seen() const {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& l : lines_) out += l + "\n";
  return out;
}

RequestCounter::~RequestCounter() {
  stop_ = true;
  thread_.join();
  close(fd_);
}

}  // namespace tolvard::testkit
