#pragma once
// Operating-system failures read as the system's message followed by
// " (os error {n})", the form every layer above passes on unchanged.
#include <string>

namespace tolvard::net {

std::string os_error_text(int code);

}  // namespace tolvard::net
