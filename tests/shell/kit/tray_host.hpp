#pragma once
// The panel's side of the tray for tests: a StatusNotifierWatcher played by
// a helper process (fake_tray_watcher.py) and this process as the host that
// reads the item and clicks it.
#include <gio/gio.h>

#include <map>
#include <memory>
#include <string>

#include "child_process.hpp"

namespace tolvard::testkit {

// Starts the watcher and waits until it owns its name; with `host` false it
// reports that no tray host is registered.
std::unique_ptr<ChildProcess> start_tray_watcher(bool host = true);

class TrayHost {
 public:
  TrayHost();
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;

  // The bus name the client registered, once the watcher lists one ("" after 20 s).
  std::string registered_item();
  // A property of an object; nullptr when it cannot be read. Owned by the caller.
  GVariant* property(const std::string& name, const char* path, const char* iface, const char* prop);
  // Calls a method of the item's StatusNotifierItem interface.
  void item_call(const std::string& item, const char* method, GVariant* args);
  // Menu item ids by label, read from the exported layout.
  std::map<std::string, int> menu_ids(const std::string& item, const char* menu_path);
  void click_menu(const std::string& item, const char* menu_path, int id);

 private:
  GVariant* call(const std::string& name, const char* path, const char* iface, const char* method, GVariant* args);
  GDBusConnection* bus_;
};

}  // namespace tolvard::testkit
