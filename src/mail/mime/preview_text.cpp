/*
 * Walks the body scalar by scalar and stops at the limit, so a long body is not read to its end.
 */
#include "mime/preview_text.hpp"

#include "utf8_text.hpp"

namespace tolvard {

std::string preview_text(std::string_view body) {
  constexpr std::size_t kLimit = 80;
  std::string out;
  std::size_t count = 0;
  bool gap = false;
  for (std::size_t pos = 0; pos < body.size() && count < kLimit;) {
    const std::size_t start = pos;
    const char32_t c = next_scalar(body, pos);
    if (is_white_space(c)) {
      // False before the first word, so leading white space yields no space.
      gap = !out.empty();
      continue;
    }
    if (gap) {
      out += ' ';
      gap = false;
      if (++count == kLimit) break;
    }
    out.append(body.substr(start, pos - start));
    ++count;
  }
  return out;
}

}  // namespace tolvard
