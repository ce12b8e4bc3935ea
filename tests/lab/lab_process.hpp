#pragma once
// Child processes of the lab. Their output goes to a log file and they
// inherit no other descriptor, so a test runner that captures our output
// still sees end-of-file while a daemon runs.
#include <filesystem>
#include <string>
#include <vector>

namespace tolvard::lab {

// Runs a program to its end; returns its exit status (-1 if it could not run).
int run_program(const std::vector<std::string>& argv, const std::filesystem::path& log);

// A daemon kept in the foreground as our own child, stopped by stop() or
// the destructor (SIGTERM, then SIGKILL after a grace period).
class LabProcess {
 public:
  LabProcess() = default;
  LabProcess(const std::vector<std::string>& argv, const std::filesystem::path& log);
  LabProcess(LabProcess&&) noexcept;
  LabProcess& operator=(LabProcess&&) noexcept;
  ~LabProcess();

  bool running();
  void stop();
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
};

}  // namespace tolvard::lab
