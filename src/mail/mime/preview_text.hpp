#pragma once
#include <string>
#include <string_view>

namespace tolvard {

// The body's words (split at Unicode White_Space) joined by one space, cut
// to 80 characters (scalar values, not bytes).
std::string preview_text(std::string_view body);

}  // namespace tolvard
