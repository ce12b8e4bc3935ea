#pragma once
// A local HTTP server that only counts the requests it gets: remote content
// that the page must block points here.
#include <atomic>
#include <thread>

namespace tolvard::testkit {

class RequestCounter {
 public:
  RequestCounter();
  ~RequestCounter();
  RequestCounter(const RequestCounter&) = delete;
  RequestCounter& operator=(const RequestCounter&) = delete;

  int port() const { return port_; }
  int count() const { return count_.load(); }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> count_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tolvard::testkit
