#pragma once
#include <string>

namespace tolvard {

// The system's description of an errno value: "{message} (os error {n})".
std::string os_error_text(int error_number);

}  // namespace tolvard
