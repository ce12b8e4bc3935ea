/*
 * Finds the Downloads folder, turns an attachment's name into a usable file name, and writes the
 * bytes to a new file. The caller runs downloads_folder, safe_file_name and save_new_download in
 * that order; save_new_download then asks download_candidate for one name after another until it
 * can create one. System errors while saving come back as a failed Result that holds their text.
 */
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
    // The opening quote is at index 17 and key.size() is 18, so a line without a closing quote
    // gives end = 17 and counts as not configured.
    if (end < key.size()) return {};
    std::string value = line.substr(key.size(), end - key.size());
    // With home /home/u, "$HOME/Files" gives /home/u/Files; a value that is neither of this form
    // nor absolute reads as not configured.
    if (value.starts_with("$HOME")) return home + value.substr(5);
    return value.starts_with('/') ? value : std::string();
  }
  return {};
}

// Creates `dir` and its missing parents with mode 0755, as the desktop's
// own tools do, but only inside the home folder: a configured folder
// elsewhere is not ours to make.
bool create_below(const fs::path& home, const fs::path& dir) {
  const fs::path target = dir.lexically_normal();
  const fs::path relative = target.lexically_relative(fs::path(home).lexically_normal());
  // With home /home/u, /home/u/a/b gives "a/b" and goes on; /srv/x gives "../../srv/x" and home
  // itself gives ".", and both are refused.
  if (relative.empty() || *relative.begin() == ".." || *relative.begin() == ".") return false;
  fs::path at = home;
  for (const fs::path& part : relative) {
    at /= part;
    if (::mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  std::error_code ec;
  // mkdir reports EEXIST for a plain file as well, so the loop alone does not prove that a folder
  // is there.
  return fs::is_directory(target, ec);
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

// The longest file name the usual Linux file systems take, in bytes.
constexpr std::size_t kMaxNameBytes = 255;

// The longest prefix of at most `bytes` bytes that ends between two UTF-8
// characters.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
  // Returning here keeps text[bytes], the first byte to be cut off, inside the view. While that
  // byte is a continuation byte the cut moves back: "é" (c3 a9) at 1 byte gives an empty prefix,
  // not half a character.
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xc0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

std::string save_failed(int error_number) { return "保存附件失败：" + os_error_text(error_number); }

bool write_all(int fd, std::string_view bytes, int& error_number) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO is reported for it, and the loop cannot spin.
      error_number = n < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Result<fs::path> downloads_folder() {
  const std::string home = home_folder();
  std::error_code ec;
  if (home.empty() || !fs::is_directory(home, ec)) return fail("unknown path");
  std::string dir = configured_download_dir(home);
  if (dir.empty()) dir = home + "/Downloads";
  if (fs::is_directory(dir, ec)) return fs::path(dir);
  if (!create_below(home, dir)) return fail("unknown path");
  return fs::path(dir);
}

std::string safe_file_name(std::string_view name) {
  constexpr std::string_view reserved = R"(\/:*?"<>|)";
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // Bytes past the end read as 0, which is in none of the ranges below, so a sequence cut off at
    // the end is copied as it is.
    const auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
    const auto third = i + 2 < name.size() ? static_cast<unsigned char>(name[i + 2]) : 0;
    if (c < 0x20 || c == 0x7f || reserved.find(static_cast<char>(c)) != std::string_view::npos) {
      out += '_';
    } else if (c == 0xc2 && next >= 0x80 && next <= 0x9f) {  // C1: U+0080..U+009F
      out += '_';
      i += 1;
    } else if (c == 0xe2 && ((next == 0x80 && third >= 0xaa && third <= 0xae) ||    // U+202A..U+202E
                             (next == 0x81 && third >= 0xa6 && third <= 0xa9))) {  // U+2066..U+2069
      // Bidirectional controls let "exe.txt" show as a harmless name.
      out += '_';
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string download_candidate(std::string_view safe_name, std::uint64_t n) {
  std::string_view stem = safe_name, extension;
  if (safe_name.empty() || safe_name == "." || safe_name == "..") {
    // save_new_download skips this unusable name, so the first file it tries to make is "附件 (1)".
    if (n == 0) return std::string(safe_name);
    stem = "附件";
  } else if (auto dot = safe_name.rfind('.'); dot != std::string_view::npos && dot != 0) {
    stem = safe_name.substr(0, dot);
    extension = safe_name.substr(dot);
  }
  std::string number = n == 0 ? std::string() : fmt::format(" ({})", n);
  // An extension that leaves no room for the stem is no extension to keep.
  if (extension.size() + number.size() >= kMaxNameBytes) {
    stem = safe_name;
    extension = {};
  }
  // A 260-byte stem with ".pdf" and " (1)" is cut to 255 - 4 - 4 = 247 bytes. The check above left
  // number and extension below 255 together, so the subtraction cannot wrap.
  if (stem.size() + number.size() + extension.size() > kMaxNameBytes)
    stem = utf8_prefix(stem, kMaxNameBytes - number.size() - extension.size());
  return fmt::format("{}{}{}", stem, number, extension);
}

Result<fs::path> save_new_download(const fs::path& folder, std::string_view safe_name, std::string_view bytes) {
  // Candidates are created and removed relative to this descriptor, so they stay in the same
  // folder even if its path is renamed meanwhile.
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
    // Some file systems report a failed write only at close, so its result counts too. release()
    // gives up ownership first, or the destructor would close the same number a second time.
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
