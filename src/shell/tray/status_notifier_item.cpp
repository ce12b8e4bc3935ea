/*
 * Puts a tray item on the session bus and tracks whether a panel can show it. build exports the
 * object and its menu, then starts listening for host signals, claims the item's bus name and
 * watches for the watcher. Once the name is owned and a watcher is present, try_register announces
 * the item. on_registered records the success and asks whether a host exists, and on_host_property
 * stores the answer. The flags carry this state from callback to callback, and update turns a loss
 * of visibility into a call of the gone handler.
 */
#include "status_notifier_item.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstring>

#include "icon_pixmaps.hpp"
#include "tray_menu.hpp"

namespace tolvard::shell {
namespace {

// try_register hands the watcher only a bus name, so the object has to sit at this path, which the
// protocol fixes.
constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";

// GDBus answers introspection from this text and turns away calls that do not fit it before they
// reach the callbacks. Names and types here must therefore agree with on_get_property and
// on_method_call.
constexpr const char* item_xml = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)XML";

constexpr const char* tooltip = "Tolvard Mail";

}  // namespace

Result<StatusNotifierItem*> StatusNotifierItem::build(TrayHandlers handlers) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    // The message is copied into the string before the error that owns it is freed.
    std::string text = fmt::format("无法连接会话总线：{}", error->message);
    g_error_free(error);
    return fail(text);
  }
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_xml, &error);
  if (!node) {
    std::string text = error->message;
    g_error_free(error);
    return fail(text);
  }
  auto* item = new StatusNotifierItem(std::move(handlers));  // lives with the process
  item->bus_ = bus;
  // The empty third slot is the property setter: every property in item_xml is read-only.
  static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
  // The item goes in as a bare pointer with no destroy callback, here and in the calls below, so
  // it must stay alive and in place as long as the bus can call back.
  guint id = g_dbus_connection_register_object(bus, item_path, node->interfaces[0], &vtable, item, nullptr, &error);
  // The registration holds its own reference to the interface description, so the parsed tree can
  // go on success and failure alike.
  g_dbus_node_info_unref(node);
  if (id == 0) {
    std::string text = error->message;
    g_error_free(error);
    return fail(text);
  }
  export_tray_menu([item](std::string_view choice) { item->handlers_.menu(choice); });

  // Subscribed before any registration can lead to the host query, so a host that comes or goes
  // after the answer still reaches host_present_. The null signal name lets all of the watcher's
  // signals through; on_watcher_signal picks by name.
  g_dbus_connection_signal_subscribe(bus, watcher_name, watcher_name, nullptr, watcher_path, nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, on_watcher_signal, item, nullptr);
  // One item per process: the pid makes the name unique on the bus.
  item->bus_name_ = fmt::format("org.kde.StatusNotifierItem-{}-1", getpid());
  // Object and menu are exported by now, so whoever sees the name appear finds them in place.
  // Ownership is settled later on the main loop: with pid 4242, on_name_acquired runs once
  // org.kde.StatusNotifierItem-4242-1 is ours.
  g_bus_own_name_on_connection(bus, item->bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, on_name_acquired, nullptr,
                               item, nullptr);
  // A watcher that is already running is reported too, so it does not matter whether the panel or
  // this program starts first.
  g_bus_watch_name_on_connection(bus, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE, on_watcher_appeared,
                                 on_watcher_vanished, item, nullptr);
  return item;
}

// Compares visible() before and after the change, so gone fires on the step from visible to hidden
// and not on every cleared flag. If the watcher vanishes after the host has already left,
// visible() was false beforehand and nothing is called.
template <class F>
void StatusNotifierItem::update(F change) {
  bool was_visible = visible();
  change(*this);
  if (was_visible && !visible() && handlers_.gone) handlers_.gone();
}

void StatusNotifierItem::on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                        GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  // Only the primary click does something; the menu is the host's to open.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The empty reply above has used up the invocation, so it is not touched again. ContextMenu,
  // SecondaryActivate and Scroll get that reply and nothing more.
  if (std::strcmp(method, "Activate") == 0) item->handlers_.activate();
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const char*, const char*, const char*,
                                              const char* property, GError** error, gpointer) {
  std::string_view p = property;
  if (p == "Category") return g_variant_new_string("Communications");
  if (p == "Id") return g_variant_new_string("tolvard-mail");
  if (p == "Title") return g_variant_new_string(tooltip);
  if (p == "Status") return g_variant_new_string("Active");
  if (p == "WindowId") return g_variant_new_int32(0);
  if (p == "IconName" || p == "AttentionIconName") return g_variant_new_string("");
  if (p == "IconPixmap") return app_icon_pixmaps();
  // The @ in the format takes a ready-made value. An empty array has no child to derive its type
  // from, so the element type is spelled out.
  if (p == "ToolTip")
    return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0), tooltip, "");
  // False tells the host to send a primary click as Activate instead of opening the menu for it.
  if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (p == "Menu") return g_variant_new_object_path(tray_menu_path);
  // GDBus expects a null result to come with the error set, and passes that error to the caller.
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return nullptr;
}

void StatusNotifierItem::on_name_acquired(GDBusConnection*, const char*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->name_owned_ = true;
  item->try_register();
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  item->watcher_present_ = true;
  item->try_register();  // also after a watcher restart
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const char*, gpointer self) {
  // A registration ends with the watcher that held it, so a new watcher has to be told again. All
  // three flags change inside one update, which keeps gone to a single call.
  static_cast<StatusNotifierItem*>(self)->update([](StatusNotifierItem& item) {
    item.watcher_present_ = false;
    item.registered_ = false;
    item.host_present_ = false;
  });
}

// Name and watcher may arrive in either order. The callback that comes first returns here; the
// second finds both flags set and registers.
void StatusNotifierItem::try_register() {
  if (!name_owned_ || !watcher_present_) return;
  g_dbus_connection_call(bus_, watcher_name, watcher_path, watcher_name, "RegisterStatusNotifierItem",
                         g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         on_registered, this);
}

void StatusNotifierItem::on_registered(GObject* source, GAsyncResult* result, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  // A failed registration leaves the flags as they were.
  if (!reply) return;
  g_variant_unref(reply);
  // Set without update: raising a flag cannot hide the icon.
  item->registered_ = true;
  // The host signals report only changes, so a host that was there before us has to be asked for.
  g_dbus_connection_call(item->bus_, watcher_name, watcher_path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_host_property, item);
}

void StatusNotifierItem::on_host_property(GObject* source, GAsyncResult* result, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!reply) return;
  GVariant* value = nullptr;
  // Unpacking the variant yields a reference of its own, hence the two unrefs at the end.
  g_variant_get(reply, "(v)", &value);
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
    bool host = g_variant_get_boolean(value);
    // Goes through update because the answer may be false while the flag is still true from
    // before.
    item->update([host](StatusNotifierItem& i) { i.host_present_ = host; });
  }
  g_variant_unref(value);
  g_variant_unref(reply);
}

void StatusNotifierItem::on_watcher_signal(GDBusConnection*, const char*, const char*, const char*,
                                           const char* signal, GVariant*, gpointer self) {
  auto* item = static_cast<StatusNotifierItem*>(self);
  if (std::strcmp(signal, "StatusNotifierHostRegistered") == 0) item->host_present_ = true;
  if (std::strcmp(signal, "StatusNotifierHostUnregistered") == 0)
    item->update([](StatusNotifierItem& i) { i.host_present_ = false; });
}

}  // namespace tolvard::shell
