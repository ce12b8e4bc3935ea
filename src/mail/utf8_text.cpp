/*
 * Checks, repairs, encodes and decodes UTF-8. sequence_length is the one judge of well-formedness:
 * validation and repair both step through the text with it, and repair replaces what it refuses.
 * next_scalar makes no such check, so its input has to be valid already, and trim_white_space,
 * which is built on it, shares that precondition.
 */
#include "utf8_text.hpp"

namespace tolvard {
namespace {

// Returns 0 for anything ill-formed. The second byte has its own range, lo to hi, since some lead
// bytes would otherwise admit overlong forms (E0, F0), surrogates (ED) or values above U+10FFFF
// (F4).
std::size_t sequence_length(std::string_view s, std::size_t pos) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(pos);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only begin overlong two-byte forms.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (pos + n > s.size()) return 0;
  if (b(pos + 1) < lo || b(pos + 1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (b(pos + i) < 0x80 || b(pos + i) > 0xBF) return 0;
  return n;
}

// Unicode's "maximal subpart" rule: a valid lead byte with the continuation
// bytes that could still belong to it form one replaced unit.
std::size_t invalid_subpart_length(std::string_view s, std::size_t pos) {
  const auto c = static_cast<unsigned char>(s[pos]);
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (c >= 0xF0 && c <= 0xF4) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else return 1;
  std::size_t k = 1;
  // E2 82 41 gives 2: 82 fits and 41 does not, so one replacement is written and the 41 is kept.
  // ED A0 80 gives 1 at each of its bytes, so three replacements are written.
  for (; k < n && pos + k < s.size(); ++k) {
    const auto b = static_cast<unsigned char>(s[pos + k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) break;
  }
  return k;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos) { return sequence_length(bytes, pos); }

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_ascii(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c >= 0x80) return false;
  return true;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = sequence_length(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string sanitize_utf8(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = sequence_length(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    out += "\xEF\xBF\xBD";
    // The length is at least 1, so the loop always moves on.
    i += invalid_subpart_length(bytes, i);
  }
  return out;
}

// U+20AC takes the three-byte branch: its top four bits give E2, the middle six 82 and the lowest
// six AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t next_scalar(std::string_view s, std::size_t& pos) {
  const auto c = static_cast<unsigned char>(s[pos]);
  std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  // The size test keeps reads inside a text that ends mid-sequence, but pos still moves by the
  // full n, so loops have to test pos < size().
  for (std::size_t i = 1; i < n && pos + i < s.size(); ++i) v = (v << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  pos += n;
  return v;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0, end = 0;
  bool seen = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (is_white_space(next_scalar(text, pos))) continue;
    if (!seen) begin = start, seen = true;
    // Only a character that is not white space moves the end, so inner gaps are kept: for " a b "
    // begin is 1, end goes from 2 to 4, and the result is "a b".
    end = pos;
  }
  return seen ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace tolvard
