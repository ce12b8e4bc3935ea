/*
 * Turns a typed query into statement parameters: it is trimmed and its characters counted, then
 * quoted for LIKE or for FTS5. Characters are found by their UTF-8 lead bytes, so multi-byte
 * spaces are trimmed whole.
 */
#include "search_query.hpp"

#include <cstdint>

namespace tolvard {

namespace {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Decodes the scalar of `text` that spans [begin, end); the text is UTF-8
// from a JSON string, so only its structure is relied on here.
char32_t decode(std::string_view text, std::size_t begin, std::size_t end) {
  auto lead = static_cast<unsigned char>(text[begin]);
  std::size_t n = end - begin;
  // The mask keeps the lead byte's payload bits. For E3 80 80, n is 3 and the mask 0x0F, giving 3,
  // then 0xC0, then 0x3000, the ideographic space.
  char32_t cp = n == 1 ? lead : lead & (0x7F >> n);
  for (std::size_t i = begin + 1; i < end; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return cp;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin + 1;
    while (next < text.size() && is_continuation(text[next])) ++next;
    if (!is_white_space(decode(text, begin, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  // Stopping at `begin` makes an all-space text come out as an empty view.
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && is_continuation(text[start])) --start;
    if (!is_white_space(decode(text, start, end))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::size_t count_scalars(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += !is_continuation(c);
  return n;
}

std::string like_pattern(std::string_view query) {
  std::string out = "%";
  for (char c : query) {
    // The backslash needs escaping too, or it would escape whatever follows it. 50% becomes
    // %50\%%.
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  out += '%';
  return out;
}

std::string fts_phrase(std::string_view query) {
  std::string out = "\"";
  for (char c : query) {
    // Doubling keeps an inner quotation mark from ending the phrase early.
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace tolvard
