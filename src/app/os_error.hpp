#pragma once
#include <string>

namespace tolvard {

// An operating-system error as the texts show it: "{message} (os error {n})".
std::string os_error_text(int error_number);

}  // namespace tolvard
