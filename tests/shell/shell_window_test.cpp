// The client started as a user starts it: the window it shows, what a
// close request does without a tray, and the fatal start-up reports.
#include <glib.h>
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "webdriver_session.hpp"
#include "x11_windows.hpp"

using namespace tolvard::testkit;
using namespace std::chrono_literals;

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
