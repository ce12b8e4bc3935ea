#include "imap/quote.hpp"

#include <fmt/format.h>

namespace tolvard::imap {

Result<std::string> quote_string(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n') return fail(fmt::format("Invalid character in input: {}", c));
    // IMAP has no way to quote a NUL; a raw one would cut the text short
    // wherever it is shown, so the refusal names it.
    if (c == '\0') return fail("Invalid character in input: \\0");
  }
  // Room for every character escaped: no reallocation leaves a copy of a
  // quoted password behind.
  std::string out;
  out.reserve(2 * text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace tolvard::imap
