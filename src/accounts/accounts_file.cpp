#include "accounts_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "json/struct_reader.hpp"
#include "os_error.hpp"
#include "records_json.hpp"
#include "utf8_check.hpp"

namespace tolvard {

namespace {

std::mutex& accounts_lock() {
  static std::mutex lock;
  return lock;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close is seen.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

Result<std::string> read_all(int fd) {
  std::string text;
  char buf[16384];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error_text(errno));
    if (n == 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

Result<void> write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error_text(errno));
    if (n == 0) return fail("failed to write whole buffer");
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// The temporary file of a replacement: ".accounts.json." and six random
// characters, beside the file.
std::string temp_prefix(const std::filesystem::path& path) { return "." + path.filename().string() + "."; }
constexpr std::size_t temp_suffix_size = 6;

// Writes a private temporary file beside `path`, flushes it to disk, renames
// it over `path` and flushes the folder, so the file is either the old list
// or the new one, never a torn mix.
Result<void> replace_file(const std::filesystem::path& path, std::string_view text) {
  std::string temp = (path.parent_path() / (temp_prefix(path) + std::string(temp_suffix_size, 'X'))).string();
  Fd fd(mkostemp(temp.data(), O_CLOEXEC));  // mode 0600
  if (fd.get() < 0) return fail(os_error_text(errno));
  auto written = write_all(fd.get(), text);
  if (written && ::fsync(fd.get()) != 0) written = fail(os_error_text(errno));
  if (fd.close() != 0 && written) written = fail(os_error_text(errno));
  if (written && ::rename(temp.c_str(), path.c_str()) != 0) written = fail(os_error_text(errno));
  if (!written) {
    ::unlink(temp.c_str());
    return written;
  }
  // The new list is in place and every later read sees it: a folder that
  // cannot be flushed only risks the rename on a power cut, which is no
  // reason to report the change as failed. The text names no path, since
  // that holds the user's name.
  Fd dir(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0 || ::fsync(dir.get()) != 0)
    fmt::print(stderr, "tolvard-mail: the account list was saved, but flushing its folder failed: {}\n",
               os_error_text(errno));
  return {};
}

}  // namespace

Result<std::filesystem::path> accounts_path(const AppDataFolder& app) { return app.file("accounts.json"); }

std::string accounts_file_text(const std::vector<AccountConfig>& accounts) {
  std::string out;
  out.reserve(128);
  JsonWriter(out, 2).array(accounts, write_account_config);
  return out;
}

Result<std::vector<AccountConfig>> parse_accounts_text(std::string_view text) {
  json::TextReader reader(text);
  auto accounts =
      json::read_sequence(reader, [](json::TextReader& r) { return account_config_from_json(r); });
  if (!accounts) return accounts;
  if (auto r = reader.finish(); !r) return fail(r.error());
  return accounts;
}

Result<std::vector<AccountConfig>> load_accounts(const AppDataFolder& app) {
  auto path = accounts_path(app);
  if (!path) return fail(path.error());
  Fd fd(::open(path->c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::vector<AccountConfig>{};
    return fail(os_error_text(errno));
  }
  auto text = read_all(fd.get());
  if (!text) return fail(text.error());
  if (!is_utf8(*text)) return fail("stream did not contain valid UTF-8");
  return parse_accounts_text(*text);
}

Result<void> save_accounts(const AppDataFolder& app, const std::vector<AccountConfig>& accounts) {
  std::string text = accounts_file_text(accounts);
  auto path = accounts_path(app);
  if (!path) return fail(path.error());
  return replace_file(*path, text);
}

void remove_leftover_temp_files(const AppDataFolder& app) {
  auto path = accounts_path(app);
  if (!path) return;
  std::string prefix = temp_prefix(*path);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(path->parent_path(), ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() == prefix.size() + temp_suffix_size && name.starts_with(prefix))
      std::filesystem::remove(entry.path(), ec);
  }
}

Result<void> update_accounts(const AppDataFolder& app,
                             const std::function<Result<void>(std::vector<AccountConfig>&)>& change) {
  std::lock_guard guard(accounts_lock());
  auto accounts = load_accounts(app);
  if (!accounts) return fail(accounts.error());
  if (auto r = change(*accounts); !r) return r;
  return save_accounts(app, *accounts);
}

}  // namespace tolvard
