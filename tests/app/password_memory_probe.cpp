// The client's core in a process of its own that adds an account, sends a
// mail and lets the account's watcher log in, and after each step searches
// all of its readable memory for the password in every form it travelled
// in. Prints one line per step: "{step} {form}={count} ...".
//
// Usage: password_memory_probe DIR, where DIR holds config.json (the
// AccountConfig), password (the raw password, read once and removed) and
// is the data folder. The password and the forms searched for live only in
// one private mapping that the search skips, so every copy found is one the
// client left behind, also in memory it has given back.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app.hpp"
#include "json/json_text_reader.hpp"

// Memory given back with delete is never handed out again and keeps its
// bytes, so a buffer freed without being wiped is found however the heap
// would have reused it. The probe runs for seconds; the leak is the point.
void operator delete(void*) noexcept {}
void operator delete(void*, std::size_t) noexcept {}
void operator delete[](void*) noexcept {}
void operator delete[](void*, std::size_t) noexcept {}

namespace {
using namespace tolvard;
namespace fs = std::filesystem;

// A private anonymous mapping, a bump allocator over it.
struct Page {
  static constexpr std::size_t kSize = 1 << 16;
  char* base = static_cast<char*>(::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  std::size_t used = 0;
  char* take(std::size_t n) {
    char* p = base + used;
    used += n;
    return p;
  }
  bool holds(std::uintptr_t begin, std::uintptr_t end) const {
    auto b = reinterpret_cast<std::uintptr_t>(base);
    return begin < b + kSize && end > b;
  }
};

struct Form {
  const char* name;
  std::string_view bytes;
};

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string_view base64_into(Page& page, std::string_view in) {
  char* out = page.take((in.size() + 2) / 3 * 4);
  std::size_t n = 0;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= static_cast<unsigned char>(in[i + 2]);
    out[n++] = kAlphabet[v >> 18];
    out[n++] = kAlphabet[(v >> 12) & 63];
    out[n++] = i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out[n++] = i + 2 < in.size() ? kAlphabet[v & 63] : '=';
  }
  return {out, n};
}

// The form in a JSON string and in an IMAP quoted string: \ and " escaped.
std::string_view escaped_into(Page& page, std::string_view in) {
  char* out = page.take(in.size() * 2);
  std::size_t n = 0;
  for (char c : in) {
    if (c == '\\' || c == '"') out[n++] = '\\';
    out[n++] = c;
  }
  return {out, n};
}

std::string_view concat_into(Page& page, std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (auto p : parts) size += p.size();
  char* out = page.take(size);
  std::size_t n = 0;
  for (auto p : parts) {
    std::memcpy(out + n, p.data(), p.size());
    n += p.size();
  }
  return {out, n};
}

// Counts each form in every readable mapping but the skipped ones.
std::vector<int> search_memory(const std::vector<Form>& forms, const Page& secrets, const Page& scratch) {
  std::vector<int> counts(forms.size(), 0);
  std::ifstream maps("/proc/self/maps");
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> regions;
  std::string line;
  while (std::getline(maps, line)) {
    std::uintptr_t begin = 0, end = 0;
    char perms[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &begin, &end, perms) != 3) continue;
    if (perms[0] != 'r' || line.find("[vvar") != std::string::npos || line.find("[vsyscall]") != std::string::npos)
      continue;
    if (secrets.holds(begin, end) || scratch.holds(begin, end)) continue;
    regions.emplace_back(begin, end);
  }
  int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  std::size_t longest = 0;
  for (auto& f : forms) longest = std::max(longest, f.bytes.size());
  const std::size_t step = Page::kSize - longest;
  for (auto [begin, end] : regions) {
    for (std::uintptr_t at = begin; at < end; at += step) {
      std::size_t want = std::min<std::uintptr_t>(Page::kSize, end - at);
      ssize_t got = ::pread(mem, scratch.base, want, static_cast<off_t>(at));
      if (got <= 0) break;
      std::string_view chunk(scratch.base, static_cast<std::size_t>(got));
      for (std::size_t i = 0; i < forms.size(); ++i) {
        // Only matches that start in this step's part, so overlaps count once.
        for (std::size_t pos = chunk.find(forms[i].bytes); pos != std::string_view::npos && pos < step;
             pos = chunk.find(forms[i].bytes, pos + 1))
          ++counts[i];
      }
    }
  }
  ::close(mem);
  explicit_bzero(scratch.base, Page::kSize);
  return counts;
}

struct Waiter {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result<std::string>> reply;
};

Result<std::string> call(App& app, std::string_view command, JsonValue args) {
  auto waiter = std::make_shared<Waiter>();
  dispatch_command(app, command, CommandArgs(std::move(args)), [waiter](Result<std::string> r) {
    std::lock_guard lock(waiter->mutex);
    waiter->reply = std::move(r);
    waiter->done.notify_all();
  });
  std::unique_lock lock(waiter->mutex);
  if (!waiter->done.wait_for(lock, std::chrono::seconds(60), [&] { return waiter->reply.has_value(); }))
    return fail("<no reply>");
  return std::move(*waiter->reply);
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path dir = argv[1];
  Page secrets, scratch;

  // The password straight from the file into the private page.
  int fd = ::open((dir / "password").c_str(), O_RDONLY | O_CLOEXEC);
  char* raw = secrets.take(256);
  ssize_t n = fd < 0 ? -1 : ::read(fd, raw, 256);
  if (fd >= 0) ::close(fd);
  fs::remove(dir / "password");
  if (n <= 0) return 2;
  const std::string_view password(raw, static_cast<std::size_t>(n));

  const std::string config = read_text(dir / "config.json");
  auto parsed_config = json::parse_json(config);
  if (!parsed_config) return 2;
  const std::string address = (*parsed_config)["address"].get<std::string>();
  const std::string id = (*parsed_config)["id"].get<std::string>();

  const std::string_view escaped = escaped_into(secrets, password);
  const std::vector<Form> forms = {
      {"raw", password},
      {"escaped", escaped},
      {"base64", base64_into(secrets, password)},
      {"auth-plain", base64_into(secrets, concat_into(secrets, {std::string_view("\0", 1), address,
                                                                 std::string_view("\0", 1), password}))},
      {"address", address},  // in memory for sure: shows that the search finds what is there
  };
  // What the page sends, as a host receives it.
  const std::string_view add_text = concat_into(secrets, {R"({"config":)", config, R"(,"password":")", escaped, "\"}"});

  std::atomic<int> new_mail{0};
  SetupOptions options;
  options.user_data_dir = dir / "data";
  options.emit = [&new_mail](std::string_view name, std::string_view) {
    if (name == "new-mail") ++new_mail;
  };
  options.timings.idle_timeout = std::chrono::milliseconds(300);
  options.timings.backoff_step = std::chrono::milliseconds(100);
  auto app = setup_app(std::move(options));
  if (!app) {
    std::printf("setup failed: %s\n", app.error().c_str());
    return 1;
  }
  auto report = [&](const char* step) {
    std::vector<int> counts = search_memory(forms, secrets, scratch);
    std::printf("%s", step);
    for (std::size_t i = 0; i < forms.size(); ++i) std::printf(" %s=%d", forms[i].name, counts[i]);
    std::printf("\n");
    std::fflush(stdout);
  };

  {
    auto args = json::parse_json(add_text);
    if (!args) return 2;
    auto added = call(**app, "add_account", std::move(*args));
    if (!added) {
      std::printf("add_account failed: %s\n", added.error().c_str());
      return 1;
    }
  }
  report("add");

  auto out = json::parse_json(R"({"accountId":")" + id +
                              R"(","out":{"to":"bob@tolvard.test","cc":"","bcc":"","subject":"memory","text":"t","attachments":[]}})");
  if (auto sent = call(**app, "send_mail", std::move(*out)); !sent) {
    std::printf("send_mail failed: %s\n", sent.error().c_str());
    return 1;
  }
  report("send");

  // A new-mail event comes after the watcher logged in and its first IDLE
  // ended; two make sure it has gone round once more since the send.
  for (int i = 0; i < 200 && new_mail < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (new_mail < 2) {
    std::printf("the watcher sent no new-mail event\n");
    return 1;
  }
  report("watcher");
  return 0;
}
