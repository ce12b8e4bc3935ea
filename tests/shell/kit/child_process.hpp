#pragma once
// A program the test starts: its output goes to a log file and no other
// descriptor of the test is inherited, so CTest sees the test end.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvard::testkit {

class ChildProcess {
 public:
  // `env` entries override or add to the test's environment.
  ChildProcess(std::vector<std::string> argv, const std::string& log_file,
               const std::map<std::string, std::string>& env = {});
  ~ChildProcess();  // kills it when still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // The exit status once it ends within `limit`, none when it is still running.
  std::optional<int> wait_exit(std::chrono::milliseconds limit);
  void terminate();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Polls `condition` every 50 ms until it holds or `limit` passes.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

std::string test_root();  // the throw-away folder of the desktop wrapper
std::string make_folder(const std::string& name);  // a new folder under test_root()
std::string read_file(const std::string& path);
int free_port();
// A TCP socket bound to a free port of 127.0.0.1, and that port.
int bind_loopback(int& port);

}  // namespace tolvard::testkit

#include <thread>

template <class F>
bool tolvard::testkit::eventually(F condition, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
