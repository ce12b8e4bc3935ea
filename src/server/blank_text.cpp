#include "blank_text.hpp"

#include <algorithm>
#include <iterator>

namespace tolvard {

bool is_blank(std::string_view text) {
  static constexpr std::string_view kSpaces[] = {
      " ", "\t", "\n", "\v", "\f", "\r", "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001",
      "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
      "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
  while (!text.empty()) {
    auto it = std::find_if(std::begin(kSpaces), std::end(kSpaces),
                           [&](std::string_view s) { return text.starts_with(s); });
    if (it == std::end(kSpaces)) return false;
    text.remove_prefix(it->size());
  }
  return true;
}

}  // namespace tolvard
