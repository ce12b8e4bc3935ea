// Showing a saved file: the freedesktop file-manager interface, else the
// containing folder with the desktop's default handler. Never a shell; the
// caller does not wait, and a failure only means nothing is shown.
#include <gio/gio.h>

#include <thread>

#include "download_file.hpp"

namespace tolvard {
namespace {

constexpr int kCallTimeoutMs = 5000;

bool show_items(const std::string& file_uri) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  const char* uris[] = {file_uri.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr,
      &error);
  g_object_unref(bus);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

std::string uri_of(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string out = uri ? uri : "";
  g_free(uri);
  return out;
}

}  // namespace

void show_in_folder(const std::filesystem::path& file) {
  try {
    std::thread([file] {
      if (show_items(uri_of(file))) return;
      std::string folder = uri_of(file.parent_path());
      if (!folder.empty()) g_app_info_launch_default_for_uri(folder.c_str(), nullptr, nullptr);
    }).detach();
  } catch (...) {
    // No thread: the file is saved all the same.
  }
}

}  // namespace tolvard
