#pragma once
// A loopback relay in front of a real server: it forwards every connection
// to 127.0.0.1:target unchanged (TLS passes through end to end) and counts
// the bytes each way, so a test or benchmark sees what a client cost the
// server on the wire. Stopped by the destructor.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvard::lab {

class ByteRelay {
 public:
  explicit ByteRelay(std::uint16_t target_port);  // throws std::runtime_error
  ~ByteRelay();
  ByteRelay(const ByteRelay&) = delete;
  ByteRelay& operator=(const ByteRelay&) = delete;

  std::uint16_t port() const { return port_; }
  // Bytes the server sent, and bytes it was sent, since the start or the
  // last reset(). A byte is counted before it is passed on, so a client
  // that has its reply sees it counted.
  std::uint64_t from_server() const { return from_server_; }
  std::uint64_t to_server() const { return to_server_; }
  void reset() { from_server_ = 0, to_server_ = 0; }

 private:
  void accept_loop();
  void pump(int client);

  std::uint16_t target_;
  std::uint16_t port_ = 0;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::atomic<std::uint64_t> from_server_{0}, to_server_{0};
  std::mutex mutex_;
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};

}  // namespace tolvard::lab
