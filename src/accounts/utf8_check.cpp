/*
 * Validates the text piece by piece between NUL bytes, because g_utf8_validate_len rejects a NUL
 * within the given length.
 */
#include "utf8_check.hpp"

#include <glib.h>

namespace tolvard {

bool is_utf8(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nul = text.find('\0', start);
    std::size_t end = nul == std::string_view::npos ? text.size() : nul;
    if (!g_utf8_validate_len(text.data() + start, end - start, nullptr)) return false;
    // Without a NUL this becomes size + 1, which ends the loop.
    start = end + 1;
  }
  return true;
}

}  // namespace tolvard
