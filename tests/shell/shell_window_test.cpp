// The client started as a user starts it: the window it shows, what a
// close request does without a tray, and the fatal start-up reports.
#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <future>

#include "child_process.hpp"
#include "http_client.hpp"
#include "json/json_writer.hpp"
#include "webdriver_session.hpp"
#include "x11_windows.hpp"

using namespace tolvard::testkit;
using namespace std::chrono_literals;
using tolvard::JsonValue;

namespace {

std::map<std::string, std::string> fresh_folders() {
  std::string root = make_folder("user");
  return {{"XDG_DATA_HOME", root + "/data"}, {"XDG_CACHE_HOME", root + "/cache"}, {"HOME", root}};
}

}  // namespace

TEST(Window, OpensWithItsTitleSizeAndIcon) {
  ChildProcess client({client_binary()}, test_root() + "/client.log", fresh_folders());
  X11Display x;
  std::optional<WindowFacts> w;
  ASSERT_TRUE(eventually([&] { return (w = x.find("Tolvard Mail", client.pid())) && w->mapped; }));
  EXPECT_EQ(w->width, 1280);
  EXPECT_EQ(w->height, 800);
  EXPECT_EQ(w->min_width, 960);
  EXPECT_EQ(w->min_height, 600);
  EXPECT_TRUE(w->has_icon);
}

TEST(Window, CloseWithoutTrayHostKeepsTheWindowReachable) {
  ChildProcess client({client_binary()}, test_root() + "/client.log", fresh_folders());
  X11Display x;
  std::optional<WindowFacts> w;
  ASSERT_TRUE(eventually([&] { return (w = x.find("Tolvard Mail", client.pid())) && w->mapped; }));
  x.request_close(w->id);
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(client.running());
  // Nothing could show a hidden window again: it is minimised, never unmapped.
  w = x.find("Tolvard Mail", client.pid());
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->mapped);
}

TEST(Window, CloseWithoutTrayHostMinimisesUnderAWindowManager) {
  ChildProcess wm({"/usr/bin/openbox"}, test_root() + "/openbox.log");
  ChildProcess client({client_binary()}, test_root() + "/client.log", fresh_folders());
  X11Display x;
  std::optional<WindowFacts> w;
  ASSERT_TRUE(eventually([&] { return (w = x.find("Tolvard Mail", client.pid())) && w->wm_state == 1; }));
  x.request_close(w->id);
  EXPECT_TRUE(eventually([&] { return (w = x.find("Tolvard Mail", client.pid())) && w->wm_state == 3; }));
  EXPECT_TRUE(client.running());
}

// One client per user session: a second start raises the running window
// and ends, leaving one window and one set of watchers.
TEST(StartUp, ASecondStartRaisesTheRunningWindowAndEnds) {
  ChildProcess wm({"/usr/bin/openbox"}, test_root() + "/openbox.log");
  auto env = fresh_folders();
  ChildProcess first({client_binary()}, test_root() + "/client.log", env);
  X11Display x;
  std::optional<WindowFacts> w;
  auto state_is = [&](int state) { return (w = x.find("Tolvard Mail", first.pid())) && w->wm_state == state; };
  ASSERT_TRUE(eventually([&] { return state_is(1); }));
  x.minimise(w->id);
  ASSERT_TRUE(eventually([&] { return state_is(3); }));

  ChildProcess second({client_binary()}, test_root() + "/second.log", env);
  EXPECT_EQ(second.wait_exit(20s), 0);
  EXPECT_TRUE(eventually([&] { return state_is(1) && w->mapped; }));
  EXPECT_TRUE(eventually([&] { return x.active_window() == w->id; }));  // and focused
  EXPECT_FALSE(x.find("Tolvard Mail", second.pid()));
  EXPECT_TRUE(first.running());
}

TEST(StartUp, WithoutDisplayItEndsWithTheBuildFailure) {
  std::string log = test_root() + "/nodisplay.log";
  auto env = fresh_folders();
  env["DISPLAY"] = ":65000";
  ChildProcess client({client_binary()}, log, env);
  EXPECT_EQ(client.wait_exit(20s), 101);
  EXPECT_NE(read_file(log).find("启动 Tolvard Mail 失败: "), std::string::npos) << read_file(log);
}

TEST(StartUp, SetupFailureIsFatalWithItsText) {
  // The data folder's place is taken by a file: nothing can be created there.
  auto env = fresh_folders();
  g_mkdir_with_parents(env["XDG_DATA_HOME"].c_str(), 0700);
  g_file_set_contents((env["XDG_DATA_HOME"] + "/com.tolvard.mail").c_str(), "x", 1, nullptr);
  std::string log = test_root() + "/setup.log";
  ChildProcess client({client_binary()}, log, env);
  EXPECT_EQ(client.wait_exit(30s), 101);
  EXPECT_NE(read_file(log).find("Failed to setup app: error encountered during setup hook: "), std::string::npos)
      << read_file(log);
}

TEST(StartUp, WebDriverGetsNoSessionWithoutTheAutomationFlag) {
  auto env = fresh_folders();
  env["TOLVARD_MAIL_BIN"] = client_binary();
  int port = free_port();
  std::future<int> session;  // outlives the driver, whose end answers it
  ChildProcess driver({"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port)}, test_root() + "/webdriver.log",
                      env);
  auto http = [port](const std::string& method, const std::string& path, const JsonValue& body) {
    tolvard::lab::HttpRequest r;
    r.method = method;
    r.target = path;
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    if (!body.is_null()) r.body = tolvard::to_json_text(body);
    return tolvard::lab::http_request(static_cast<std::uint16_t>(port), r).status;
  };
  ASSERT_TRUE(eventually([&] { return http("GET", "/status", nullptr) == 200; }, 10s));
  // The driver starts the client exactly as with the flag, only without it.
  JsonValue caps = {{"capabilities",
                     {{"alwaysMatch",
                       {{"webkitgtk:browserOptions",
                         {{"binary", tests_dir() + "/client-wrapper.sh"}, {"args", JsonValue::array()}}}}}}}};
  session = std::async(std::launch::async, [&] { return http("POST", "/session", caps); });

  X11Display x;
  std::optional<WindowFacts> w;
  ASSERT_TRUE(eventually([&] { return (w = x.find("Tolvard Mail")) && w->mapped; }));
  // A session normally exists within a second or two of the window.
  bool answered = session.wait_for(10s) == std::future_status::ready;
  if (answered) {
    EXPECT_NE(session.get(), 200);
  }
  kill(w->pid, SIGTERM);
  driver.terminate();  // ends the waiting request
  EXPECT_TRUE(eventually([] { return !client_on_bus(); }));  // the driver's child is no child of ours
}
