#pragma once
// A private, throw-away folder for one peer of the test lab. Unlike a plain
// mkdtemp folder it is searchable by others, because daemons drop to their
// own users (dovecot, dovenull, postfix, the mail user) and must reach it.
#include <cstdint>
#include <filesystem>
#include <string>

namespace tolvard::lab {

class LabDir {
 public:
  // prefix names the peer, e.g. "dovecot"; the folder is unique.
  explicit LabDir(const std::string& prefix);
  ~LabDir();
  LabDir(const LabDir&) = delete;
  LabDir& operator=(const LabDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& content);
std::string read_file(const std::filesystem::path& path);

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_local_port();
// Whether something accepts TCP connections on 127.0.0.1:port.
bool local_port_accepts(int port);

// True when something listens on address:port.
bool port_accepts(const std::string& address, std::uint16_t port);

// A loopback address other than 127.0.0.1 whose `port` is free, so that
// peers in parallel tests can each listen on 465 (the implicit TLS port).
std::string free_loopback_address_for(std::uint16_t port);

}  // namespace tolvard::lab
