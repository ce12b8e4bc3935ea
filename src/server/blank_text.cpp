/*
 * Blank means that trimming Unicode White_Space leaves nothing, so empty text counts.
 */
#include "blank_text.hpp"

#include "utf8_text.hpp"

namespace tolvard {

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

}  // namespace tolvard
