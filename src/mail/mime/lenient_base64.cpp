#include "mime/lenient_base64.hpp"

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether `c` is one of the 64 alphabet characters, by arithmetic the
// compiler can run on many bytes at once (a table lookup it cannot).
constexpr unsigned char is_symbol(unsigned char c) {
  return (static_cast<unsigned char>((c | 0x20) - 'a') < 26) | (static_cast<unsigned char>(c - '0') < 10) |
         (c == '+') | (c == '/');
}

// Bits set, without branches (whether a chunk holds a line break is as
// unpredictable as where its '=' stands) and without the POPCNT instruction,
// which the baseline x86-64 target lacks.
unsigned count_bits(std::uint64_t bits) {
  bits = bits - ((bits >> 1) & 0x5555555555555555ULL);
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((bits * 0x0101010101010101ULL) >> 56);
}

// Bit i of `symbol_bits` / `pad_bits` set where byte i of the `count` <= 64
// at `p` is an alphabet character / a '='.
void classify(const unsigned char* p, std::size_t count, std::uint64_t& symbol_bits, std::uint64_t& pad_bits) {
#if defined(__SSE2__)
  if (count == 64) {
    for (int part = 0; part < 4; ++part) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
      // Unsigned a <= b as min(a, b) == a.
      const auto at_most = [](__m128i a, char b) { return _mm_cmpeq_epi8(_mm_min_epu8(a, _mm_set1_epi8(b)), a); };
      const __m128i letter = at_most(_mm_sub_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('a')), 25);
      const __m128i digit = at_most(_mm_sub_epi8(x, _mm_set1_epi8('0')), 9);
      const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('+')), _mm_cmpeq_epi8(x, _mm_set1_epi8('/')));
      const __m128i symbol = _mm_or_si128(_mm_or_si128(letter, digit), sign);
      symbol_bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(symbol))} << (16 * part);
      pad_bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('='))))}
                  << (16 * part);
    }
    return;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) {
    symbol_bits |= std::uint64_t{is_symbol(p[i])} << i;
    pad_bits |= std::uint64_t{p[i] == '='} << i;
  }
}

}  // namespace

std::uint64_t base64_decoded_size_lenient(std::string_view encoded) {
  auto* p = reinterpret_cast<const unsigned char*>(encoded.data());
  std::size_t n = encoded.size();
  std::uint64_t size = 0;
  std::uint64_t symbols = 0;  // since the last '='
  // A '=' ends a chunk: its symbols are turned into bytes and counting
  // starts afresh. Content written in short padded chunks has a '=' every
  // few bytes, where a branch per byte would mispredict, so a block holding
  // '=' is read as bit masks: the symbols of a chunk are its length less the
  // other bytes (line breaks) in it.
  const auto with_pads = [&](const unsigned char* from, std::size_t count) {
    std::uint64_t symbol_bits = 0, pad_bits = 0;
    classify(from, count, symbol_bits, pad_bits);
    const std::uint64_t all = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    const std::uint64_t others = all & ~symbol_bits & ~pad_bits;
    std::uint64_t from_start = all;  // the bits from the start of the current chunk on
    std::size_t start = 0;
    for (; pad_bits != 0; pad_bits &= pad_bits - 1) {
      const auto at = static_cast<std::size_t>(std::countr_zero(pad_bits));
      const std::uint64_t below = (std::uint64_t{1} << at) - 1;
      symbols += (at - start) - count_bits(others & below & from_start);
      size += bytes_of(symbols);
      symbols = 0;
      start = at + 1;
      from_start = all & ~below & ~(std::uint64_t{1} << at);
    }
    symbols += (count - start) - count_bits(others & from_start);
  };
  // Blocks of fixed size with byte-wide sums, so the compiler runs the inner
  // loop on many bytes at once; only a block holding '=' goes byte by byte.
  constexpr std::size_t kBlock = 64;
  for (; n >= kBlock; p += kBlock, n -= kBlock) {
    unsigned char block = 0, pads = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      block += is_symbol(p[i]);
      pads |= p[i] == '=';
    }
    if (pads) {
      with_pads(p, kBlock);
    } else {
      symbols += block;
    }
  }
  with_pads(p, n);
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
