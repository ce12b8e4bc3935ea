/*
 * Starts programs with fork and exec, either waiting for their end (run_program) or holding them
 * as a LabProcess. pid_ is the whole state: it names a child not yet reaped, and -1 means there is
 * nothing to signal or wait for.
 */
#include "lab_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tolvard::lab {
namespace {

// Only async-signal-safe calls between fork and exec.
int spawn(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  // The arguments are built before the fork, because allocating in the child could hang on a heap
  // lock that another thread held at that moment.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string log_path = log.string();
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_RDONLY);
    int log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (null_fd < 0 || log_fd < 0) ::_exit(126);
    ::dup2(null_fd, 0);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    ::close_range(3, ~0U, 0);
    ::setpgid(0, 0);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

// A child that cannot open its files exits with 126 and one whose exec fails with 127; death by a
// signal gives -1.
int run_program(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  int pid = spawn(argv, log);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

LabProcess::LabProcess(const std::vector<std::string>& argv, const std::filesystem::path& log)
    : pid_(spawn(argv, log)) {}

// The source is left at -1, so only one object ever stops the child.
LabProcess::LabProcess(LabProcess&& o) noexcept : pid_(std::exchange(o.pid_, -1)) {}

LabProcess& LabProcess::operator=(LabProcess&& o) noexcept {
  if (this != &o) {
    stop();
    pid_ = std::exchange(o.pid_, -1);
  }
  return *this;
}

LabProcess::~LabProcess() { stop(); }

bool LabProcess::running() {
  if (pid_ < 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    // waitpid has reaped the child, so its number may be reused; forgetting it keeps stop() from
    // signalling a stranger.
    pid_ = -1;
    return false;
  }
  return true;
}

void LabProcess::stop() {
  if (pid_ < 0) return;
  ::kill(pid_, SIGTERM);
  using namespace std::chrono;
  auto deadline = steady_clock::now() + seconds(10);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(milliseconds(20));
  }
  pid_ = -1;
}

}  // namespace tolvard::lab
