/*
 * Shows a notification in two asynchronous steps. It first asks the server for its capabilities,
 * then sends Notify with the body prepared to match. A heap-allocated Pending carries the text
 * from one step to the next, and whichever callback path ends the chain frees it.
 */
#include "desktop_notifier.hpp"

#include <gio/gio.h>

#include <algorithm>

namespace tolvard::shell {
namespace {

constexpr const char* bus_name = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";

// Holds copies of the texts, since the caller's views may be gone when the reply comes, and the
// bus reference taken in show_desktop_notification.
struct Pending {
  GDBusConnection* bus;
  std::string title;
  std::string body;
};

void notify_with(Pending* p, const std::vector<std::string>& capabilities) {
  std::string body = notification_body_for(p->body, capabilities);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("tolvard-mail"));
  g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("email.arrived"));
  // The 0 replaces no earlier notification, the null stands for an empty action list, and -1
  // leaves the display time to the server.
  GVariant* args = g_variant_new("(susssasa{sv}i)", "Tolvard Mail", 0u, "mail-unread", p->title.c_str(), body.c_str(),
                                 nullptr, &hints, -1);
  g_dbus_connection_call(p->bus, bus_name, object_path, bus_name, "Notify", args, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  // The call has taken over the arguments, which hold copies of the strings, so p can go without
  // waiting for the answer.
  g_object_unref(p->bus);
  delete p;
}

void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
  auto* p = static_cast<Pending*>(data);
  std::vector<std::string> capabilities;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!reply) {  // no server: nothing to show
    g_object_unref(p->bus);
    delete p;
    return;
  }
  GVariantIter* iter = nullptr;
  const char* cap = nullptr;
  g_variant_get(reply, "(as)", &iter);
  while (g_variant_iter_next(iter, "&s", &cap)) capabilities.emplace_back(cap);
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  notify_with(p, capabilities);
}

}  // namespace

std::string notification_body_for(std::string_view body, const std::vector<std::string>& capabilities) {
  bool markup = std::find(capabilities.begin(), capabilities.end(), "body-markup") != capabilities.end();
  if (!markup) return std::string(body);
  // The length is passed because a string_view need not end in a null byte. For a server with
  // body-markup, R&D becomes R&amp;D; for others it stays R&D.
  char* escaped = g_markup_escape_text(body.data(), static_cast<gssize>(body.size()));
  std::string out(escaped);
  g_free(escaped);
  return out;
}

void show_desktop_notification(std::string_view title, std::string_view body) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  auto* p = new Pending{bus, std::string(title), std::string(body)};
  // Asked anew for each notification, so a replaced server gets the body in the form it
  // understands.
  g_dbus_connection_call(bus, bus_name, object_path, bus_name, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_capabilities, p);
}

}  // namespace tolvard::shell
