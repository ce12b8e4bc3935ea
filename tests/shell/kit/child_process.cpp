/*
 * Starts programs for the tests and follows them to their end, with helpers for the folders, files
 * and ports they need. An exit status can be collected only once, so running() does it and keeps
 * it in status_. The other methods go through running() before they signal or report anything.
 * make_folder() works only when TOLVARD_TEST_ROOT is set.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <glib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolvard::testkit {

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::string& log_file,
                           const std::map<std::string, std::string>& env) {
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  char** envp = g_get_environ();
  for (const auto& [k, v] : env) envp = g_environ_setenv(envp, k.c_str(), v.c_str(), TRUE);
  int log = open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  GError* error = nullptr;
  GPid pid = 0;
  // DO_NOT_REAP_CHILD leaves the exit status for waitpid() in running(). PATH is not searched, so
  // argv[0] has to be a path.
  gboolean ok = g_spawn_async_with_fds(nullptr, args.data(), envp, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid,
                                       null_in, log, log, &error);
  g_strfreev(envp);
  close(log);
  close(null_in);
  if (!ok) {
    std::string text = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start " + argv[0] + ": " + text);
  }
  pid_ = pid;
}

ChildProcess::~ChildProcess() {
  if (running()) {
    terminate();
    // This tests whether there is a status, not its value, so an exit with 0 counts as ended.
    if (!wait_exit(std::chrono::seconds(5))) {
      kill(pid_, SIGKILL);
      wait_exit(std::chrono::seconds(5));
    }
  }
}

bool ChildProcess::running() {
  if (status_ || pid_ <= 0) return false;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    // A death by signal is reported as shells do: SIGTERM (15) gives 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  // 0 means still running; an error from waitpid() counts as not running and leaves no status.
  return r == 0;
}

std::optional<int> ChildProcess::wait_exit(std::chrono::milliseconds limit) {
  eventually([&] { return !running(); }, limit);
  return status_;
}

void ChildProcess::terminate() {
  if (running()) kill(pid_, SIGTERM);
}

std::string test_root() {
  const char* root = g_getenv("TOLVARD_TEST_ROOT");
  if (!root) throw std::runtime_error("run inside desktop-session.sh");
  return root;
}

std::string make_folder(const std::string& name) {
  static std::atomic<int> counter{0};
  std::string path = test_root() + "/" + name + "-" + std::to_string(++counter);
  g_mkdir_with_parents(path.c_str(), 0700);
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int bind_loopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is 0, so the kernel picks a free one, which getsockname() then reads back.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

int free_port() {
  int port = 0;
  close(bind_loopback(port));
  return port;
}

}  // namespace tolvard::testkit
