#include "builder/strict_base64.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>

namespace tolvard {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> make_table() {
  std::array<signed char, 256> t{};
  for (auto& v : t) v = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  return t;
}
constexpr auto kTable = make_table();

std::string invalid_symbol(std::size_t offset, unsigned char byte) {
  return fmt::format("Invalid symbol {}, offset {}.", byte, offset);
}

}  // namespace

Result<std::string> decode_base64_strict(std::string_view in) {
  const std::size_t rem = in.size() % 4;
  // A stray byte at the very end (a trailing newline) is named as such.
  if (rem == 1) {
    const auto last = static_cast<unsigned char>(in.back());
    if (last != '=' && kTable[last] < 0) return fail(invalid_symbol(in.size() - 1, last));
  }
  // Every quad but the last (which may hold padding) must be four symbols.
  std::size_t body = in.size() - rem;
  body = rem == 0 ? (body >= 4 ? body - 4 : 0) : body;
  std::string out;
  out.reserve(in.size() / 4 * 3 + 3);
  for (std::size_t i = 0; i < body; i += 4) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto c = static_cast<unsigned char>(in[i + k]);
      if (kTable[c] < 0) return fail(invalid_symbol(i + k, c));
      v = (v << 6) | static_cast<unsigned>(kTable[c]);
    }
    out += static_cast<char>(v >> 16);
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
  }
  // The last quad.
  std::size_t morsels = 0, padding = 0, first_padding = 0;
  unsigned char last_symbol = 0;
  std::uint64_t bits = 0;
  const std::string_view tail = in.substr(body);
  for (std::size_t k = 0; k < tail.size(); ++k) {
    const auto c = static_cast<unsigned char>(tail[k]);
    if (c == '=') {
      if (k < 2) return fail(invalid_symbol(body + (padding > 0 ? first_padding : k), c));
      if (padding == 0) first_padding = k;
      ++padding;
      continue;
    }
    if (padding > 0) return fail(invalid_symbol(body + first_padding, '='));
    if (kTable[c] < 0) return fail(invalid_symbol(body + k, c));
    bits |= static_cast<std::uint64_t>(kTable[c]) << (58 - morsels * 6);
    last_symbol = c;
    ++morsels;
  }
  if (!in.empty() && morsels < 2) return fail(fmt::format("Invalid input length: {}", body + morsels));
  if (!in.empty() && (padding + morsels) % 4 != 0) return fail(std::string("Invalid padding"));
  if (morsels == 0) return out;
  const std::size_t keep_bytes = morsels * 6 / 8;
  const std::uint64_t mask = ~std::uint64_t{0} >> (keep_bytes * 8);
  if ((bits & mask) != 0) return fail(fmt::format("Invalid last symbol {}, offset {}.", last_symbol, body + morsels - 1));
  for (std::size_t b = 0; b < keep_bytes; ++b) out += static_cast<char>((bits >> (56 - b * 8)) & 0xFF);
  return out;
}

std::string encode_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  append_base64(out, bytes);
  return out;
}

void append_base64(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

}  // namespace tolvard
