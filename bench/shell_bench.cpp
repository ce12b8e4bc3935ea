// Start of the real client to its cached inbox on screen, and its memory.
// A first run adds the lab account and fills the cache with 100 messages;
// then, several times: start through WebKitWebDriver and time until the
// page shows the 100 cached rows; and start the client as a user does (no
// automation, so with its own rendering settings) and sum the PSS of the
// client and its WebKit processes after 15 s. Prints one line per figure.
// With TOLVARD_SCREENSHOT=FILE it also saves the window with one mail open.
#include <dirent.h>
#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <numeric>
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

int parent_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  char state;
  int ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

// The client and every process below it (its WebKit network and web processes).
long tree_pss_kib(int root) {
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
  long sum = 0;
  for (int pid : tree) sum += pss_kib(pid);
  return sum;
}

std::string rows_shown_script() { return "return document.querySelectorAll('[data-mail-id]').length;"; }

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

  std::vector<double> painted_ms;
  for (int run = 0; run < 5; ++run) {
    auto start = std::chrono::steady_clock::now();
    WebDriverSession page(env, user + "/status-" + std::to_string(run));
    bool shown = eventually(
        [&] {
          JsonValue n = page.execute(rows_shown_script());
          return n.is_number() && n.get<int>() >= message_count;
        },
        30s);
    // Painted: two animation frames after the rows are in the document.
    page.execute_async("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(1)));");
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (shown) painted_ms.push_back(ms);
    if (run == 0 && g_getenv("TOLVARD_SCREENSHOT")) {
      page.click_on("[...document.querySelectorAll('[data-mail-id]')][1]");
      std::this_thread::sleep_for(1s);
      std::string png = page.screenshot_png();
      g_file_set_contents(g_getenv("TOLVARD_SCREENSHOT"), png.data(), static_cast<gssize>(png.size()), nullptr);
    }
  }
  std::sort(painted_ms.begin(), painted_ms.end());
  std::printf("start -> cached inbox (%d rows) painted, through WebKitWebDriver: median %.0f ms, min %.0f ms, max %.0f ms (%zu runs)\n",
              message_count, painted_ms[painted_ms.size() / 2], painted_ms.front(), painted_ms.back(), painted_ms.size());

  for (int run = 0; run < 2; ++run) {
    ChildProcess client({client_binary()}, user + "/client.log", env);
    X11Display x;
    eventually([&] { auto w = x.find("Tolvard Mail", client.pid()); return w && w->mapped; });
    std::this_thread::sleep_for(15s);
    std::printf("PSS of the client and its WebKit processes 15 s after start, %d cached messages shown: %.1f MiB\n",
                message_count, tree_pss_kib(client.pid()) / 1024.0);
  }
  return 0;
}
