// Start of the real client to its cached inbox on screen, and its memory.
// A first run adds the lab account and fills the cache with 100 messages;
// then, several times: start through WebKitWebDriver and time until the
// page shows the 100 cached rows; and start the client as a user does (no
// automation, so with its own rendering settings) and sum the PSS of the
// client and its WebKit processes after 15 s (also counted as if alone on
// the machine, which other WebKit programs would otherwise hide). Prints
// each figure next to its
// goal (start -> painted < 0.5 s; PSS < 200 MiB, given by process).
// With TOLVARD_SCREENSHOT=FILE it also saves the window with one mail open.
#include <dirent.h>
#include <fcntl.h>
#include <cinttypes>
#include <time.h>
#include <unistd.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>

#include "child_process.hpp"
#include "core_lab.hpp"
#include "json/json_writer.hpp"
#include "records_json.hpp"
#include "webdriver_session.hpp"
#include "x11_windows.hpp"

using namespace tolvard;
using namespace tolvard::testkit;
using namespace std::chrono_literals;

namespace {

constexpr int message_count = 100;

std::string message(int i) {
  static const char* senders[] = {"王芳", "李娜", "张伟", "产品团队", "刘洋", "陈静", "安全中心", "赵磊"};
  static const char* subjects[] = {"项目周报", "下周例会安排", "合同修订稿", "年度预算初稿", "客户反馈汇总",
                                   "发布计划", "差旅报销", "设计评审纪要", "服务器维护通知", "新同事入职"};
  std::string sender = senders[i % 8];
  auto b64 = [](const std::string& s) {
    gchar* e = g_base64_encode(reinterpret_cast<const guchar*>(s.data()), s.size());
    std::string out(e);
    g_free(e);
    return out;
  };
  std::string subject = std::string(subjects[i % 10]) + "（第 " + std::to_string(i + 1) + " 期）";
  char date[64];
  std::snprintf(date, sizeof date, "Mon, %d Dec 2025 %02d:%02d:00 +0800", 1 + i % 28, 8 + i % 10, i % 60);
  return "From: " + sender + " <user" + std::to_string(i % 8) + "@tolvard.test>\r\nTo: alice@tolvard.test\r\n"
         "Subject: =?UTF-8?B?" + b64(subject) +
         "?=\r\nDate: " + date + "\r\nMessage-ID: <bench-" + std::to_string(i) + "@tolvard.test>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n\r\n您好：\r\n\r\n附上" + subject + "的内容，请查阅。\r\n\r\n此致\r\n" + sender + "\r\n";
}

long pss_kib(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> value;
      return value;
    }
    in.ignore(1 << 20, '\n');
  }
  return 0;
}

// Empty when the process has ended meanwhile.
std::string stat_fields(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  auto close = line.rfind(')');
  return close == std::string::npos ? std::string() : line.substr(close + 2);
}

int parent_of(int pid) {
  std::istringstream rest(stat_fields(pid));
  char state = 0;
  int ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

// When the process started, in ms of CLOCK_BOOTTIME (the kernel's own
// clock for it; one tick is 10 ms).
double started_ms(int pid) {
  std::istringstream rest(stat_fields(pid));
  std::string field;
  for (int i = 3; i < 22 && rest >> field; ++i) {
  }
  long long ticks = 0;
  rest >> ticks;
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double boottime_ms() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

std::string command_name(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// The client and every process below it (its WebKit network and web processes).
std::set<int> process_tree(int root) {
  std::set<int> tree{root};
  bool grew = true;
  while (grew) {
    grew = false;
    DIR* d = opendir("/proc");
    while (dirent* e = readdir(d)) {
      int pid = std::atoi(e->d_name);
      if (pid > 0 && !tree.contains(pid) && tree.contains(parent_of(pid))) grew = tree.insert(pid).second;
    }
    closedir(d);
  }
  return tree;
}

// The physical frames of the process's resident pages, each once. Empty
// without the rights to read them (the kernel then reports frame 0).
std::set<std::uint64_t> resident_frames(int pid) {
  std::set<std::uint64_t> frames;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/smaps");
  int pagemap = open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY);
  if (pagemap < 0) return frames;
  const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  std::uint64_t begin = 0, end = 0;
  std::string line;
  std::vector<std::uint64_t> entries(4096);
  while (std::getline(maps, line)) {
    if (std::sscanf(line.c_str(), "%" SCNx64 "-%" SCNx64 " ", &begin, &end) == 2 && line.find(' ') > line.find('-'))
      continue;
    long rss = 0;
    if (std::sscanf(line.c_str(), "Rss: %ld kB", &rss) != 1 || rss == 0) continue;
    for (std::uint64_t at = begin / page; at < end / page;) {
      std::size_t count = std::min<std::uint64_t>(entries.size(), end / page - at);
      ssize_t got = pread(pagemap, entries.data(), count * 8, static_cast<off_t>(at * 8));
      if (got <= 0) break;
      for (ssize_t i = 0; i < got / 8; ++i) {
        std::uint64_t frame = entries[i] & ((std::uint64_t{1} << 55) - 1);
        if ((entries[i] >> 63) && frame) frames.insert(frame);
      }
      at += static_cast<std::uint64_t>(got / 8);
    }
  }
  close(pagemap);
  return frames;
}

struct ProcessMemory {
  long pss_kib = 0;      // the kernel's figure: shared pages split with every process that maps them
  double alone_kib = 0;  // shared pages split only among the client's own processes
};

// By command name. Other programs on the machine that map the same
// libraries (other WebKit processes above all) lower the kernel's PSS; the
// "alone" figure is what the client would have on a quiet machine.
std::map<std::string, ProcessMemory> tree_memory(int root) {
  std::map<int, std::set<std::uint64_t>> frames;
  std::map<std::uint64_t, int> sharers;
  for (int pid : process_tree(root)) {
    frames[pid] = resident_frames(pid);
    for (std::uint64_t f : frames[pid]) ++sharers[f];
  }
  const double page_kib = static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024;
  std::map<std::string, ProcessMemory> by_name;
  for (const auto& [pid, own] : frames) {
    ProcessMemory& m = by_name[command_name(pid)];
    m.pss_kib += pss_kib(pid);
    for (std::uint64_t f : own) m.alone_kib += page_kib / sharers[f];
  }
  return by_name;
}


}  // namespace

int main() {
  core_test::MailLab lab;
  for (int i = 0; i < message_count; ++i) lab.dovecot->put_message(core_test::alice, "INBOX", message(i), i % 3 ? "S" : "");
  std::string user = make_folder("user");
  std::map<std::string, std::string> env = {{"XDG_DATA_HOME", user + "/data"}, {"XDG_CACHE_HOME", user + "/cache"}};

  {  // First start: add the account through the bridge; its first sync fills the cache.
    WebDriverSession page(env, user + "/status");
    page.wait_for_page();
    AccountConfig account = lab.account();
    account.name = "tolvard.test";
    std::string args = "{config: ";
    account_config_to_json(args, account);
    args += ", password: ";
    write_json_string(args, core_test::alice_password);
    args += "}";
    page.await_promise("window.__TOLVARD_BRIDGE__.invoke('add_account', " + args + ")");
    page.await_promise("window.__TOLVARD_BRIDGE__.invoke('fetch_folder', {accountId: 'alice@tolvard.test', "
                       "folder: 'inbox', limit: 100})");
  }

  constexpr double painted_goal_ms = 500;
  constexpr double pss_goal_mib = 200;

  // From the client's exec (not the driver's) to the 100 rows two animation
  // frames after they are in the document.
  std::vector<double> painted_ms;
  std::vector<std::array<double, 3>> phases;  // exec -> navigation, -> DOMContentLoaded, -> painted
  for (int run = 0; run < 5; ++run) {
    WebDriverSession page(env, user + "/status-" + std::to_string(run));
    // Rows are watched from inside the page (no polling delay); the page's
    // own clock splits the time: its navigation start is performance.now()
    // ms before the paint.
    JsonValue page_ms = page.execute_async(
        "const done = arguments[0];"
        "const shown = () => document.querySelectorAll('[data-mail-id]').length >= " + std::to_string(message_count) + ";"
        "const painted = () => requestAnimationFrame(() => requestAnimationFrame(() => done([performance.now(),"
        "  performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd])));"
        "if (shown()) painted();"
        "else new MutationObserver((_, o) => { if (shown()) { o.disconnect(); painted(); } })"
        "  .observe(document, {childList: true, subtree: true});");
    double now = boottime_ms();
    X11Display x;
    auto w = x.find("Tolvard Mail");
    if (w && page_ms.is_array()) {
      double total = now - started_ms(w->pid);
      double in_page = page_ms[0].get<double>();
      double loaded = page_ms[1].get<double>();
      painted_ms.push_back(total);
      phases.push_back({total - in_page, loaded, in_page - loaded});
    }
    if (run == 0 && g_getenv("TOLVARD_SCREENSHOT")) {
      page.click_on("[...document.querySelectorAll('[data-mail-id]')][1]");
      std::this_thread::sleep_for(1s);
      std::string png = page.screenshot_png();
      g_file_set_contents(g_getenv("TOLVARD_SCREENSHOT"), png.data(), static_cast<gssize>(png.size()), nullptr);
    }
  }
  std::sort(painted_ms.begin(), painted_ms.end());
  double median = painted_ms[painted_ms.size() / 2];
  std::printf("start -> cached inbox (%d rows) painted, through WebKitWebDriver: median %.0f ms (goal < %.0f ms: %s), "
              "min %.0f ms, max %.0f ms (%zu runs)\n",
              message_count, median, painted_goal_ms, median < painted_goal_ms ? "met" : "NOT met", painted_ms.front(),
              painted_ms.back(), painted_ms.size());
  auto median_of = [&](int i) {
    std::vector<double> v;
    for (const auto& p : phases) v.push_back(p[i]);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("  of which (medians): exec -> page navigation starts %.0f ms, -> DOMContentLoaded %.0f ms, "
              "-> cached rows painted %.0f ms\n",
              median_of(0), median_of(1), median_of(2));
  std::fflush(stdout);

  // The same as a user starts it (no automation: the client's own rendering
  // settings, no WebDriver): from exec until the mail list's pixels are
  // those they end up with, polled every few ms.
  std::vector<double> plain_ms;
  for (int run = 0; run < 5; ++run) {
    ChildProcess client({client_binary()}, user + "/client.log", env);
    X11Display x;
    std::optional<WindowFacts> w;
    eventually([&] { return (w = x.find("Tolvard Mail", client.pid())) && w->mapped; }, 10s);
    if (!w) continue;
    // The list column's rows (the sidebar is 256 px and the list 384 px wide).
    std::vector<std::pair<double, std::uint64_t>> pictures;
    double until = boottime_ms() + 4000;
    while (boottime_ms() < until) {
      pictures.emplace_back(boottime_ms(), x.picture_hash(w->id, 270, 150, 350, 500));
      std::this_thread::sleep_for(3ms);
    }
    std::size_t first = pictures.size() - 1;
    while (first > 0 && pictures[first - 1].second == pictures.back().second) --first;
    plain_ms.push_back(pictures[first].first - started_ms(client.pid()));
  }
  std::sort(plain_ms.begin(), plain_ms.end());
  double plain_median = plain_ms[plain_ms.size() / 2];
  std::printf("start -> cached inbox painted, started as a user does (pixels of the list): median %.0f ms (goal < %.0f ms: "
              "%s), min %.0f ms, max %.0f ms (%zu runs)\n",
              plain_median, painted_goal_ms, plain_median < painted_goal_ms ? "met" : "NOT met", plain_ms.front(),
              plain_ms.back(), plain_ms.size());
  std::fflush(stdout);

  for (int run = 0; run < 2; ++run) {
    ChildProcess client({client_binary()}, user + "/client.log", env);
    X11Display x;
    eventually([&] { auto w = x.find("Tolvard Mail", client.pid()); return w && w->mapped; });
    std::this_thread::sleep_for(15s);
    auto by_name = tree_memory(client.pid());
    double pss = 0, alone = 0;
    std::string parts;
    for (const auto& [name, m] : by_name) {
      pss += m.pss_kib / 1024.0;
      alone += m.alone_kib / 1024;
      char part[128];
      std::snprintf(part, sizeof part, "%s%s %.1f (alone %.1f)", parts.empty() ? "" : ", ", name.c_str(),
                    m.pss_kib / 1024.0, m.alone_kib / 1024);
      parts += part;
    }
    // Without the rights to read page frames only the kernel's figure exists.
    double judged = alone > 0 ? alone : pss;
    std::printf("PSS 15 s after start, %d cached messages shown: %.1f MiB, alone on the machine %.1f MiB "
                "(goal < %.0f MiB: %s) = %s MiB\n",
                message_count, pss, alone, pss_goal_mib, judged < pss_goal_mib ? "met" : "NOT met", parts.c_str());
    std::fflush(stdout);
  }
  return 0;
}
