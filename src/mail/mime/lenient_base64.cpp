#include "mime/lenient_base64.hpp"

#include <array>

namespace tolvard {
namespace {

constexpr std::array<signed char, 256> make_table() {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
  return t;
}
constexpr auto kTable = make_table();

}  // namespace

std::string decode_base64_lenient(std::string_view encoded) {
  std::string out;
  out.reserve(encoded.size() / 4 * 3 + 3);
  unsigned bits = 0;
  int count = 0;
  // A quantum cut short (by padding or by the end) still holds whole bytes.
  const auto flush = [&] {
    if (count == 2) out += static_cast<char>((bits >> 4) & 0xFF);
    if (count == 3) {
      out += static_cast<char>((bits >> 10) & 0xFF);
      out += static_cast<char>((bits >> 2) & 0xFF);
    }
    bits = 0;
    count = 0;
  };
  for (unsigned char c : encoded) {
    if (c == '=') {
      // Padding closes the current quantum; what follows starts afresh.
      flush();
      continue;
    }
    const int v = kTable[c];
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    if (++count == 4) {
      out += static_cast<char>((bits >> 16) & 0xFF);
      out += static_cast<char>((bits >> 8) & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  flush();
  return out;
}

}  // namespace tolvard
