#pragma once
// The tray icon as a StatusNotifierItem on the session bus, the protocol
// desktop panels speak. It registers with org.kde.StatusNotifierWatcher
// whenever one appears; without a watcher the program runs on without icon.
#include <functional>
#include <string>
#include <string_view>

#include <gio/gio.h>

#include "result.hpp"

namespace tolvard::shell {

struct TrayHandlers {
  std::function<void()> activate;                      // a left click
  std::function<void(std::string_view item_id)> menu;  // "show" or "quit"
  std::function<void()> gone;                          // the icon left the screen
};

class StatusNotifierItem {
 public:
  // Exports the item and its menu and starts watching for a watcher.
  static Result<StatusNotifierItem*> build(TrayHandlers handlers);

  // True while a watcher holds our registration and a tray host exists:
  // only then can the user see the icon.
  bool visible() const { return registered_ && host_present_; }

 private:
  explicit StatusNotifierItem(TrayHandlers handlers) : handlers_(std::move(handlers)) {}

  static void on_method_call(GDBusConnection*, const char* sender, const char* path, const char* iface,
                             const char* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_get_property(GDBusConnection*, const char* sender, const char* path, const char* iface,
                                   const char* property, GError** error, gpointer self);
  static void on_name_acquired(GDBusConnection*, const char* name, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const char* name, const char* owner, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const char* name, gpointer self);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);
  static void on_host_property(GObject* source, GAsyncResult* result, gpointer self);
  static void on_watcher_signal(GDBusConnection*, const char* sender, const char* path, const char* iface,
                                const char* signal, GVariant* params, gpointer self);
  void try_register();
  // Runs `change` on the flags and tells the handler when the icon went away.
  template <class F>
  void update(F change);

  TrayHandlers handlers_;
  GDBusConnection* bus_ = nullptr;
  std::string bus_name_;
  bool name_owned_ = false;
  bool watcher_present_ = false;
  bool registered_ = false;
  bool host_present_ = false;
};

}  // namespace tolvard::shell
