#pragma once
// The application data folder: the folder named by the application
// identifier inside the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share). It holds accounts.json and cache.db.
#include <filesystem>
#include <string_view>

#include "result.hpp"

namespace tolvard {

inline constexpr std::string_view app_identifier = "com.tolvard.mail";

class AppDataFolder {
 public:
  // The user's data folder as GLib finds it.
  static AppDataFolder from_environment();
  // An empty or relative `user_data_dir` means none could be determined.
  explicit AppDataFolder(std::filesystem::path user_data_dir) : user_data_dir_(std::move(user_data_dir)) {}

  // The folder, created with its missing parents private to the user;
  // "unknown path" or the system's error text.
  Result<std::filesystem::path> ensure() const;
  // ensure() joined with `name`.
  Result<std::filesystem::path> file(std::string_view name) const;

 private:
  std::filesystem::path user_data_dir_;
};

}  // namespace tolvard
