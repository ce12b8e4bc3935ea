#include "download_file.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "os_error.hpp"  // from accounts

namespace tolvard {
namespace fs = std::filesystem;
namespace {

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs: "$HOME/sub" or an absolute path.
std::string configured_download_dir(const std::string& home) {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  fs::path config = config_home && *config_home ? fs::path(config_home) : fs::path(home) / ".config";
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=\"";
    if (!line.starts_with(key)) continue;
    auto end = line.rfind('"');
    if (end < key.size()) return {};
    std::string value = line.substr(key.size(), end - key.size());
    if (value.starts_with("$HOME")) return home + value.substr(5);
    return value.starts_with('/') ? value : std::string();
  }
  return {};
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string save_failed(int error_number) { return "保存附件失败：" + os_error_text(error_number); }

bool write_all(int fd, std::string_view bytes, int& error_number) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_number = n < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Result<fs::path> downloads_folder() {
  std::string home = home_folder();
  std::string dir = configured_download_dir(home);
  if (dir.empty() && !home.empty()) dir = home + "/Downloads";
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(dir, ec)) return fail("unknown path");
  return fs::path(dir);
}

std::string safe_file_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '\0':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

std::string download_candidate(std::string_view safe_name, std::uint64_t n) {
  if (n == 0) return std::string(safe_name);
  std::string_view stem = safe_name, extension;
  if (safe_name.empty() || safe_name == "." || safe_name == "..") {
    stem = "附件";
  } else if (auto dot = safe_name.rfind('.'); dot != std::string_view::npos && dot != 0) {
    stem = safe_name.substr(0, dot);
    extension = safe_name.substr(dot);
  }
  return fmt::format("{} ({}){}", stem, n, extension);
}

Result<fs::path> save_new_download(const fs::path& folder, std::string_view safe_name, std::string_view bytes) {
  FileDescriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail(save_failed(errno));
  for (std::uint64_t n = 0;; ++n) {
    std::string name = download_candidate(safe_name, n);
    if (name.empty() || name == "." || name == "..") continue;  // names the folder itself: taken
    // O_EXCL fails on anything at the name, a symbolic link included.
    FileDescriptor file(::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0) {
      if (errno == EEXIST) continue;
      return fail(save_failed(errno));
    }
    int error_number = 0;
    bool written = write_all(file.get(), bytes, error_number);
    if (written && ::close(file.release()) != 0) {
      written = false;
      error_number = errno;
    }
    if (!written) {
      ::unlinkat(dir.get(), name.c_str(), 0);
      return fail(save_failed(error_number));
    }
    return folder / name;
  }
}

}  // namespace tolvard
