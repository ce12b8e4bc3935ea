#pragma once
// The per-user application data folder: $XDG_DATA_HOME/com.tolvard.mail.
#include <string>

namespace tolvard::shell {

inline constexpr const char* app_identifier = "com.tolvard.mail";

std::string app_data_folder();
std::string app_cache_folder();

}  // namespace tolvard::shell
