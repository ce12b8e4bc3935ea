#include "mime/preview_text.hpp"

#include "mime/utf8_text.hpp"

namespace tolvard {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string preview_text(std::string_view body) {
  constexpr std::size_t kLimit = 80;
  std::string out;
  std::size_t count = 0;
  bool gap = false;
  for (std::size_t pos = 0; pos < body.size() && count < kLimit;) {
    const std::size_t start = pos;
    const char32_t c = next_scalar(body, pos);
    if (is_white_space(c)) {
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
