/*
 * Builds the per-user data and cache paths by appending the application identifier to GLib's base
 * folders; creates nothing on disk.
 */
#include "app_data_folder.hpp"

#include <glib.h>

namespace tolvard::shell {
namespace {
std::string join(const char* base) {
  char* path = g_build_filename(base, app_identifier, nullptr);
  std::string out(path);
  g_free(path);
  return out;
}
}  // namespace

std::string app_data_folder() { return join(g_get_user_data_dir()); }
std::string app_cache_folder() { return join(g_get_user_cache_dir()); }

}  // namespace tolvard::shell
