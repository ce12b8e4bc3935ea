/*
 * Plays the desktop panel's part over the session bus: a helper script acts as the watcher, and
 * the class finds the item registered there, reads its properties and menu, and clicks it. The
 * watcher has to run before registered_item can give the bus name that item_call, menu_ids and
 * click_menu take. Requests go through call(), which blocks for up to 5 seconds and gives null on
 * an error, so a reply is checked before it is read or released.
 */
#include "tray_host.hpp"

#include "webdriver_session.hpp"

namespace tolvard::testkit {
namespace {
constexpr const char* watcher = "org.kde.StatusNotifierWatcher";
}

std::unique_ptr<ChildProcess> start_tray_watcher(bool host) {
  std::string ready = make_folder("watcher") + "/ready";
  auto p = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/python3", tests_dir() + "/fake_tray_watcher.py", ready,
                               host ? "host" : "nohost"},
      test_root() + "/watcher.log");
  eventually([&] { return g_file_test(ready.c_str(), G_FILE_TEST_EXISTS); });
  return p;
}

TrayHost::TrayHost() : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
TrayHost::~TrayHost() { g_object_unref(bus_); }

GVariant* TrayHost::call(const std::string& name, const char* path, const char* iface, const char* method,
                         GVariant* args) {
  return g_dbus_connection_call_sync(bus_, name.c_str(), path, iface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE,
                                     5000, nullptr, nullptr);
}

GVariant* TrayHost::property(const std::string& name, const char* path, const char* iface, const char* prop) {
  GVariant* reply = call(name, path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", iface, prop));
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  // Unpacking the "v" gives a new reference to the inner value, so it outlives the reply released
  // next.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::string TrayHost::registered_item() {
  std::string item;
  eventually([&] {
    GVariant* items = property(watcher, "/StatusNotifierWatcher", watcher, "RegisteredStatusNotifierItems");
    if (items && g_variant_n_children(items) > 0) {
      const char* s = nullptr;
      // The & form borrows the text from items, so the copy into item has to come before items is
      // released.
      g_variant_get_child(items, 0, "&s", &s);
      item = s;
    }
    if (items) g_variant_unref(items);
    return !item.empty();
  });
  return item;
}

void TrayHost::item_call(const std::string& item, const char* method, GVariant* args) {
  GVariant* r = call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method, args);
  if (r) g_variant_unref(r);
}

std::map<std::string, int> TrayHost::menu_ids(const std::string& item, const char* menu_path) {
  std::map<std::string, int> ids;
  if (GVariant* r = call(item, menu_path, "com.canonical.dbusmenu", "AboutToShow", g_variant_new("(i)", 0)))
    g_variant_unref(r);
  const char* none[] = {nullptr};
  // Parent 0 is the menu's root, depth -1 asks for the whole tree, and the empty name list asks
  // for all properties.
  GVariant* reply =
      call(item, menu_path, "com.canonical.dbusmenu", "GetLayout", g_variant_new("(ii^as)", 0, -1, none));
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
    // The null skips the entry's own children, so just the top level of the menu is collected.
    g_variant_get(child, "(i@a{sv}av)", &id, &props, nullptr);
    const char* label = nullptr;
    // An entry without a label, such as a separator, is left out; of two entries with the same
    // label the later id wins.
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

void TrayHost::click_menu(const std::string& item, const char* menu_path, int id) {
  GVariant* r = call(item, menu_path, "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u));
  if (r) g_variant_unref(r);
}

}  // namespace tolvard::testkit
