#include "mime/lenient_base64.hpp"

#include <array>

namespace tolvard {
namespace {

constexpr unsigned char kPad = 64;    // '='
constexpr unsigned char kSkip = 128;  // any byte outside the alphabet

constexpr std::array<unsigned char, 256> make_table() {
  std::array<unsigned char, 256> t{};
  for (auto& v : t) v = kSkip;
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  t['='] = kPad;
  return t;
}
constexpr auto kTable = make_table();

// Whole bytes held by `symbols` alphabet characters of one chunk: a quantum
// cut short (by padding or by the end) still holds whole bytes.
constexpr std::uint64_t bytes_of(std::uint64_t symbols) {
  constexpr unsigned tail[4] = {0, 0, 1, 2};
  return symbols / 4 * 3 + tail[symbols % 4];
}

}  // namespace

std::uint64_t base64_decoded_size_lenient(std::string_view encoded) {
  std::uint64_t size = 0;
  std::uint64_t symbols = 0;  // since the last '='
  for (unsigned char c : encoded) {
    const unsigned char v = kTable[c];
    symbols += v < 64;
    if (v == kPad) {
      size += bytes_of(symbols);
      symbols = 0;
    }
  }
  return size + bytes_of(symbols);
}

std::string decode_base64_lenient(std::string_view encoded) {
  std::string out;
  // The exact size first, so the decoder writes straight into the buffer.
  out.resize_and_overwrite(base64_decoded_size_lenient(encoded), [encoded](char* buffer, std::size_t) {
    auto* in = reinterpret_cast<const unsigned char*>(encoded.data());
    const auto* end = in + encoded.size();
    char* dst = buffer;
    unsigned bits = 0;
    int count = 0;
    const auto flush = [&] {
      if (count == 2) *dst++ = static_cast<char>(bits >> 4);
      if (count == 3) {
        *dst++ = static_cast<char>(bits >> 10);
        *dst++ = static_cast<char>(bits >> 2);
      }
      bits = 0;
      count = 0;
    };
    while (in < end) {
      // Four alphabet characters in a row: the run of every line.
      if (count == 0 && end - in >= 4) {
        const unsigned a = kTable[in[0]], b = kTable[in[1]], c = kTable[in[2]], d = kTable[in[3]];
        if ((a | b | c | d) < 64) {
          const unsigned v = a << 18 | b << 12 | c << 6 | d;
          dst[0] = static_cast<char>(v >> 16);
          dst[1] = static_cast<char>(v >> 8);
          dst[2] = static_cast<char>(v);
          dst += 3;
          in += 4;
          continue;
        }
      }
      const unsigned v = kTable[*in++];
      if (v < 64) {
        bits = bits << 6 | v;
        if (++count == 4) {
          *dst++ = static_cast<char>(bits >> 16);
          *dst++ = static_cast<char>(bits >> 8);
          *dst++ = static_cast<char>(bits);
          bits = 0;
          count = 0;
        }
      } else if (v == kPad) {
        // Padding closes the current quantum; what follows starts afresh.
        flush();
      }
    }
    flush();
    return static_cast<std::size_t>(dst - buffer);
  });
  return out;
}

}  // namespace tolvard
