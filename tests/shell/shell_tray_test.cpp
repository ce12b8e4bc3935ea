// The tray icon against a StatusNotifierWatcher on the private bus, with
// this test as the panel (the host): registration, properties, the menu,
// a left click, "show" and "quit".
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "webdriver_session.hpp"
#include "x11_windows.hpp"

using namespace tolvard::testkit;
using namespace std::chrono_literals;

namespace {

constexpr const char* watcher = "org.kde.StatusNotifierWatcher";

class Tray : public ::testing::Test {
 protected:
  void SetUp() override { bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr); }
  void TearDown() override { g_object_unref(bus_); }

  std::unique_ptr<ChildProcess> start_watcher(bool host = true) {
    std::string ready = make_folder("watcher") + "/ready";
    auto p = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", tests_dir() + "/fake_tray_watcher.py", ready,
                                 host ? "host" : "nohost"},
        test_root() + "/watcher.log");
    EXPECT_TRUE(eventually([&] { return g_file_test(ready.c_str(), G_FILE_TEST_EXISTS); }));
    return p;
  }

  std::unique_ptr<ChildProcess> start_client() {
    std::string root = make_folder("user");
    return std::make_unique<ChildProcess>(std::vector<std::string>{client_binary()}, test_root() + "/client.log",
                                          std::map<std::string, std::string>{{"XDG_DATA_HOME", root + "/data"},
                                                                             {"XDG_CACHE_HOME", root + "/cache"}});
  }

  GVariant* call(const std::string& name, const char* path, const char* iface, const char* method, GVariant* args,
                 GError** error = nullptr) {
    return g_dbus_connection_call_sync(bus_, name.c_str(), path, iface, method, args, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error);
  }

  GVariant* property(const std::string& name, const char* path, const char* iface, const char* prop) {
    GVariant* reply = call(name, path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", iface, prop));
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  // The bus name the client registered, once the watcher lists it.
  std::string registered_item() {
    std::string item;
    eventually([&] {
      GVariant* items = property(watcher, "/StatusNotifierWatcher", watcher, "RegisteredStatusNotifierItems");
      if (items && g_variant_n_children(items) > 0) {
        const char* s = nullptr;
        g_variant_get_child(items, 0, "&s", &s);
        item = s;
      }
      if (items) g_variant_unref(items);
      return !item.empty();
    });
    return item;
  }

  // Menu item ids by label, read from the exported layout.
  std::map<std::string, int> menu_ids(const std::string& item, const char* menu_path) {
    std::map<std::string, int> ids;
    call(item, menu_path, "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0));
    const char* none[] = {nullptr};
    GVariant* reply = call(item, menu_path, "com.canonical.dbusmenu", "GetLayout",
                           g_variant_new("(ii^as)", 0, -1, none));
    if (!reply) return ids;
    guint revision = 0;
    GVariant* root = nullptr;
    g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
    GVariant* children = g_variant_get_child_value(root, 2);
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      gint32 id = 0;
      GVariant* props = nullptr;
      g_variant_get(child, "(i@a{sv}av)", &id, &props, nullptr);
      const char* label = nullptr;
      if (g_variant_lookup(props, "label", "&s", &label)) ids[label] = id;
      g_variant_unref(props);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(reply);
    return ids;
  }

  void click_menu(const std::string& item, const char* menu_path, int id) {
    GVariant* r = call(item, menu_path, "com.canonical.dbusmenu", "Event",
                       g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
    if (r) g_variant_unref(r);
  }

  void item_call(const std::string& item, const char* method, GVariant* args) {
    GVariant* r = call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method, args);
    if (r) g_variant_unref(r);
  }

  GDBusConnection* bus_ = nullptr;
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
  GVariant* tooltip = property(item, "/StatusNotifierItem", iface, "ToolTip");
  ASSERT_TRUE(tooltip);
  const char* title = nullptr;
  g_variant_get_child(tooltip, 2, "&s", &title);
  EXPECT_STREQ(title, "Tolvard Mail");
  g_variant_unref(tooltip);

  GVariant* is_menu = property(item, "/StatusNotifierItem", iface, "ItemIsMenu");
  ASSERT_TRUE(is_menu);
  EXPECT_FALSE(g_variant_get_boolean(is_menu));  // left click activates, right click opens the menu
  g_variant_unref(is_menu);

  GVariant* pixmaps = property(item, "/StatusNotifierItem", iface, "IconPixmap");
  ASSERT_TRUE(pixmaps);
  EXPECT_EQ(g_variant_n_children(pixmaps), 3u);
  g_variant_unref(pixmaps);

  GVariant* menu = property(item, "/StatusNotifierItem", iface, "Menu");
  ASSERT_TRUE(menu);
  std::map<std::string, int> ids = menu_ids(item, g_variant_get_string(menu, nullptr));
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
  auto ids = menu_ids(item, "/MenuBar");
  ASSERT_EQ(ids.size(), 2u);

  // Close hides; the process and its page live on.
  x.request_close(x.find("Tolvard Mail", client->pid())->id);
  ASSERT_TRUE(eventually([&] { return !window_mapped(x, client->pid()); }));
  EXPECT_TRUE(client->running());

  // Middle click and the host's own context menu call do not show it.
  item_call(item, "SecondaryActivate", g_variant_new("(ii)", 0, 0));
  item_call(item, "ContextMenu", g_variant_new("(ii)", 0, 0));
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(window_mapped(x, client->pid()));

  item_call(item, "Activate", g_variant_new("(ii)", 0, 0));
  ASSERT_TRUE(eventually([&] { return window_mapped(x, client->pid()); }));

  x.request_close(x.find("Tolvard Mail", client->pid())->id);
  ASSERT_TRUE(eventually([&] { return !window_mapped(x, client->pid()); }));
  click_menu(item, "/MenuBar", ids["显示 Tolvard Mail"]);
  ASSERT_TRUE(eventually([&] { return window_mapped(x, client->pid()); }));

  // Quit while hidden ends without showing the window.
  x.request_close(x.find("Tolvard Mail", client->pid())->id);
  ASSERT_TRUE(eventually([&] { return !window_mapped(x, client->pid()); }));
  click_menu(item, "/MenuBar", ids["退出"]);
  EXPECT_EQ(client->wait_exit(20s), 0);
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
