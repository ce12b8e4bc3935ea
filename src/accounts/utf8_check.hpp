#pragma once
#include <string_view>

namespace tolvard {

// Whether the bytes are UTF-8. NUL bytes count as valid (unlike
// g_utf8_validate): they are text, and a reader further on may reject them.
bool is_utf8(std::string_view text);

}  // namespace tolvard
