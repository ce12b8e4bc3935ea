// The tray icon against a StatusNotifierWatcher on the private bus, with
// this test as the panel (the host): registration, properties, the menu,
// a left click, "show" and "quit".
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "child_process.hpp"
#include "tray_host.hpp"
#include "webdriver_session.hpp"
#include "x11_windows.hpp"

using namespace tolvard::testkit;
using namespace std::chrono_literals;

namespace {

class Tray : public ::testing::Test {
 protected:
  std::unique_ptr<ChildProcess> start_client() {
    std::string root = make_folder("user");
    env_ = {{"XDG_DATA_HOME", root + "/data"}, {"XDG_CACHE_HOME", root + "/cache"}};
    return std::make_unique<ChildProcess>(std::vector<std::string>{client_binary()}, test_root() + "/client.log", env_);
  }
  std::unique_ptr<ChildProcess> start_watcher(bool host = true) { return start_tray_watcher(host); }
  std::string registered_item() { return tray_.registered_item(); }

  TrayHost tray_;
  std::map<std::string, std::string> env_;
};

bool window_mapped(X11Display& x, int pid) {
  auto w = x.find("Tolvard Mail", pid);
  return w && w->mapped;
}

}  // namespace

TEST_F(Tray, ItemRegistersWithItsIconTooltipAndMenu) {
  auto w = start_watcher();
  auto client = start_client();
  std::string item = registered_item();
  ASSERT_FALSE(item.empty());
  EXPECT_TRUE(g_str_has_prefix(item.c_str(), "org.kde.StatusNotifierItem-")) << item;

  const char* iface = "org.kde.StatusNotifierItem";
  GVariant* tooltip = tray_.property(item, "/StatusNotifierItem", iface, "ToolTip");
  ASSERT_TRUE(tooltip);
  const char* title = nullptr;
  g_variant_get_child(tooltip, 2, "&s", &title);
  EXPECT_STREQ(title, "Tolvard Mail");
  g_variant_unref(tooltip);

  GVariant* is_menu = tray_.property(item, "/StatusNotifierItem", iface, "ItemIsMenu");
  ASSERT_TRUE(is_menu);
  EXPECT_FALSE(g_variant_get_boolean(is_menu));  // left click activates, right click opens the menu
  g_variant_unref(is_menu);

  GVariant* pixmaps = tray_.property(item, "/StatusNotifierItem", iface, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  EXPECT_EQ(g_variant_n_children(pixmaps), 3u);
  g_variant_unref(pixmaps);

  GVariant* menu = tray_.property(item, "/StatusNotifierItem", iface, "Menu");
  ASSERT_TRUE(menu);
  std::map<std::string, int> ids = tray_.menu_ids(item, g_variant_get_string(menu, nullptr));
  g_variant_unref(menu);
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_TRUE(ids.contains("显示 Tolvard Mail"));
  EXPECT_TRUE(ids.contains("退出"));
}

TEST_F(Tray, CloseHidesThenClickAndShowBringItBackAndQuitEnds) {
  auto w = start_watcher();
  auto client = start_client();
  std::string item = registered_item();
  ASSERT_FALSE(item.empty());
  X11Display x;
  ASSERT_TRUE(eventually([&] { return window_mapped(x, client->pid()); }));
  auto ids = tray_.menu_ids(item, "/MenuBar");
  ASSERT_EQ(ids.size(), 2u);

  // Close hides; the process and its page live on.
  x.request_close(x.find("Tolvard Mail", client->pid())->id);
  ASSERT_TRUE(eventually([&] { return !window_mapped(x, client->pid()); }));
  EXPECT_TRUE(client->running());

  // Middle click and the host's own context menu call do not show it.
  tray_.item_call(item, "SecondaryActivate", g_variant_new("(ii)", 0, 0));
  tray_.item_call(item, "ContextMenu", g_variant_new("(ii)", 0, 0));
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(window_mapped(x, client->pid()));

  tray_.item_call(item, "Activate", g_variant_new("(ii)", 0, 0));
  ASSERT_TRUE(eventually([&] { return window_mapped(x, client->pid()); }));

  x.request_close(x.find("Tolvard Mail", client->pid())->id);
  ASSERT_TRUE(eventually([&] { return !window_mapped(x, client->pid()); }));
  tray_.click_menu(item, "/MenuBar", ids["显示 Tolvard Mail"]);
  ASSERT_TRUE(eventually([&] { return window_mapped(x, client->pid()); }));

  // Quit while hidden ends without showing the window.
  x.request_close(x.find("Tolvard Mail", client->pid())->id);
  ASSERT_TRUE(eventually([&] { return !window_mapped(x, client->pid()); }));
  tray_.click_menu(item, "/MenuBar", ids["退出"]);
  EXPECT_EQ(client->wait_exit(20s), 0);
}

TEST_F(Tray, CloseWhileMinimisedHidesAndAClickRestoresTheWindow) {
  ChildProcess wm({"/usr/bin/openbox"}, test_root() + "/openbox.log");
  auto w = start_watcher();
  auto client = start_client();
  std::string item = registered_item();
  ASSERT_FALSE(item.empty());
  X11Display x;
  std::optional<WindowFacts> facts;
  auto state_is = [&](int state) { return (facts = x.find("Tolvard Mail", client->pid())) && facts->wm_state == state; };
  ASSERT_TRUE(eventually([&] { return state_is(1); }));
  x.minimise(facts->id);
  // The window manager marks the window iconic before it unmaps it; a close
  // sent in between was once left unanswered under full parallel load, so
  // wait for the unmap itself.
  ASSERT_TRUE(eventually([&] { return state_is(3) && facts->unmapped; }));
  x.request_close(facts->id);
  ASSERT_TRUE(eventually([&] { return state_is(0); }));  // withdrawn: hidden, not minimised
  EXPECT_TRUE(client->running());
  tray_.item_call(item, "Activate", g_variant_new("(ii)", 0, 0));
  EXPECT_TRUE(eventually([&] { return state_is(1) && facts->mapped; }));
}

TEST_F(Tray, RegistersWithAWatcherThatStartsLaterOrRestarts) {
  auto client = start_client();
  X11Display x;
  ASSERT_TRUE(eventually([&] { return window_mapped(x, client->pid()); }));
  auto w = start_watcher();
  ASSERT_FALSE(registered_item().empty());
  w.reset();  // the panel restarts
  w = start_watcher();
  ASSERT_FALSE(registered_item().empty());
}

TEST_F(Tray, WatcherWithoutHostMinimisesInsteadOfHiding) {
  auto w = start_watcher(false);
  auto client = start_client();
  ASSERT_FALSE(registered_item().empty());
  X11Display x;
  ASSERT_TRUE(eventually([&] { return window_mapped(x, client->pid()); }));
  x.request_close(x.find("Tolvard Mail", client->pid())->id);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(client->running());
  EXPECT_TRUE(window_mapped(x, client->pid()));
}

// The panel goes while the window is hidden in the tray: the window comes
// back (minimised, as without a tray), whether the whole watcher ends or
// only its host leaves.
TEST_F(Tray, HiddenWindowComesBackWhenTheTrayGoes) {
  for (bool whole_watcher : {true, false}) {
    SCOPED_TRACE(whole_watcher ? "watcher ends" : "host leaves");
    ChildProcess wm({"/usr/bin/openbox"}, test_root() + "/openbox.log");
    auto w = start_watcher();
    auto client = start_client();
    ASSERT_FALSE(registered_item().empty());
    X11Display x;
    std::optional<WindowFacts> facts;
    auto state_is = [&](int state) { return (facts = x.find("Tolvard Mail", client->pid())) && facts->wm_state == state; };
    ASSERT_TRUE(eventually([&] { return state_is(1); }));
    x.request_close(facts->id);
    ASSERT_TRUE(eventually([&] { return state_is(0); }));  // hidden in the tray
    if (whole_watcher)
      w.reset();
    else
      kill(w->pid(), SIGUSR1);
    EXPECT_TRUE(eventually([&] { return state_is(3); }));  // minimised: in the task bar
    EXPECT_TRUE(client->running());
    // From now on a close minimises, since nothing could show a hidden window.
    x.request_close(facts->id);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(state_is(3));
  }
}

TEST_F(Tray, ASecondStartShowsTheHiddenWindowAndEnds) {
  auto w = start_watcher();
  auto client = start_client();
  ASSERT_FALSE(registered_item().empty());
  X11Display x;
  ASSERT_TRUE(eventually([&] { return window_mapped(x, client->pid()); }));
  x.request_close(x.find("Tolvard Mail", client->pid())->id);
  ASSERT_TRUE(eventually([&] { return !window_mapped(x, client->pid()); }));

  ChildProcess second({client_binary()}, test_root() + "/second.log", env_);
  EXPECT_EQ(second.wait_exit(20s), 0);
  EXPECT_TRUE(eventually([&] { return window_mapped(x, client->pid()); }));
  EXPECT_FALSE(x.find("Tolvard Mail", second.pid()));
  GVariant* items = tray_.property("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                   "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems");
  ASSERT_TRUE(items);
  EXPECT_EQ(g_variant_n_children(items), 1u);  // still the one icon
  g_variant_unref(items);
}
