#pragma once
// A local HTTP server that only counts the requests it gets: remote content
// that the page must block points here. Connections that never send a
// request (a speculative preconnect, itself a sign that a mail was opened)
// are counted apart.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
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
  int connections() const { return connections_.load(); }
  // The request lines seen, for failure messages.
  std::string seen() const;

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<int> count_{0};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tolvard::testkit
