/*
 * Turns the user's data folder into the application's own folder and paths inside it, creating the
 * folder on demand.
 */
#include "app_data_folder.hpp"

#include <cerrno>

#include <glib.h>

#include "os_error.hpp"

namespace tolvard {

AppDataFolder AppDataFolder::from_environment() {
  const char* dir = g_get_user_data_dir();
  return AppDataFolder(dir ? std::filesystem::path(dir) : std::filesystem::path());
}

Result<std::filesystem::path> AppDataFolder::ensure() const {
  // A relative path would otherwise resolve against the working directory.
  if (user_data_dir_.empty() || !user_data_dir_.is_absolute()) return fail("unknown path");
  std::filesystem::path folder = user_data_dir_ / app_identifier;
  // The folder holds the account list and the cached mail: owner only.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return fail(os_error_text(errno));
  return folder;
}

Result<std::filesystem::path> AppDataFolder::file(std::string_view name) const {
  // Creates the folder first, so a caller can create the file straight away.
  auto folder = ensure();
  if (!folder) return folder;
  return *folder / name;
}

}  // namespace tolvard
