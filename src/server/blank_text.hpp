#pragma once
#include <string_view>

namespace tolvard {

// True when `text` holds nothing but Unicode White_Space, as the recipient
// checks of sending and of saving a draft need.
bool is_blank(std::string_view text);

}  // namespace tolvard
