/*
 * Makes and removes the folder a lab peer lives in, reads and writes its files, and finds loopback
 * ports and addresses. LabDir owns its folder from construction to destruction, so a peer that
 * uses the files must have ended by then. The port helpers bind or connect a short-lived socket
 * and close it again; nothing stays reserved, so a peer should take its port soon.
 */
#include "lab_dir.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace tolvard::lab {

LabDir::LabDir(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tolvard-" + prefix + "-XXXXXX";
  // mkdtemp overwrites the six X in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = buf.data();
  std::filesystem::permissions(path_, std::filesystem::perms(0755));
}

LabDir::~LabDir() {
  // The error_code overload reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened reads as "", so a log can go into an error message even before it
// exists.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// A TCP socket with `use` applied to address:port; false when either fails.
template <class Use>
bool with_socket(const std::string& address, std::uint16_t port, Use use) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  // bind and connect both return 0 on success, which lets one helper serve can_bind and
  // port_accepts.
  const bool ok = use(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

bool can_bind(const std::string& address, std::uint16_t port) { return with_socket(address, port, ::bind); }

}  // namespace

bool port_accepts(const std::string& address, std::uint16_t port) { return with_socket(address, port, ::connect); }

std::string free_loopback_address_for(std::uint16_t port) {
  std::random_device seed;
  std::mt19937 rng(seed());
  std::uniform_int_distribution<int> octet(1, 254);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string address = fmt::format("127.{}.{}.{}", octet(rng), octet(rng), octet(rng));
    // Whatever makes bind fail counts as taken, also missing rights for a low port; then all 100
    // draws fail and the throw below follows.
    if (can_bind(address, port)) return address;
  }
  throw std::runtime_error(fmt::format("no loopback address with a free port {}", port));
}

int free_local_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, and getsockname reads back which one it was.
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) < 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

bool local_port_accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace tolvard::lab
