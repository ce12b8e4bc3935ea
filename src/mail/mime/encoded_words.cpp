/*
 * Splits a header value into runs of adjacent encoded words and the plain text between them, and
 * turns both into UTF-8. word_at recognises one word and undoes its B or Q encoding, leaving bytes
 * in the declared charset; walk_runs joins those bytes and converts them charset by charset. The
 * two functions built on it differ mainly in their callbacks: one wraps each run as a new B word,
 * the other appends the decoded text itself. Relabelling parameter charsets is a separate scan
 * that decodes nothing.
 */
#include "mime/encoded_words.hpp"

#include <cctype>
#include <optional>
#include <vector>

#include "builder/strict_base64.hpp"
#include "mime/charset_text.hpp"
#include "mime/lenient_base64.hpp"
#include "utf8_text.hpp"

namespace tolvard {
namespace {

// The bytes are still in the declared charset, not UTF-8, and end counts from the start of the
// whole header value.
struct EncodedWord {
  std::string charset;
  std::string bytes;
  std::size_t end = 0;  // one past the closing "?="
};

// A '=' without two hex digits after it stays literal, so "a_=41=4" becomes "a A=4".
std::string decode_q(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      out += ' ';
    } else if (text[i] == '=' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
               hex_digit_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The encoded word starting at `pos` ("=?charset?B|Q?text?="), if one does.
std::optional<EncodedWord> word_at(std::string_view whole, std::size_t at) {
  if (whole.compare(at, 2, "=?") != 0) return std::nullopt;
  // Words are short (75 characters by the standard); looking no further than
  // a few thousand bytes keeps a hostile header of "=?" runs linear.
  const std::string_view s = whole.substr(at, 4096);
  const std::size_t pos = 0;
  const std::size_t q1 = s.find('?', pos + 2);
  if (q1 == std::string_view::npos || q1 == pos + 2 || q1 + 2 >= s.size() || s[q1 + 2] != '?') return std::nullopt;
  const char enc = static_cast<char>(std::toupper(static_cast<unsigned char>(s[q1 + 1])));
  if (enc != 'B' && enc != 'Q') return std::nullopt;
  const std::size_t text_start = q1 + 3;
  // Searching from text_start keeps the '?' before the text out of the match: in "=?utf-8?Q?=41?="
  // the "?=" at offset 9 is passed over and the one at 13 closes the word.
  const std::size_t close = s.find("?=", text_start);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view charset = s.substr(pos + 2, q1 - pos - 2);
  const std::string_view text = s.substr(text_start, close - text_start);
  for (char c : charset)
    if (is_space(c) || c == '"') return std::nullopt;
  for (char c : text)
    if (is_space(c)) return std::nullopt;
  EncodedWord w;
  w.charset = std::string(charset);
  for (auto& c : w.charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // With the language gone, "utf-8*en" and "utf-8" compare equal in walk_runs, so their bytes are
  // joined.
  if (auto star = w.charset.find('*'); star != std::string::npos) w.charset.resize(star);
  w.bytes = enc == 'B' ? decode_base64_lenient(text) : decode_q(text);
  w.end = at + close + 2;
  return w;
}

// Walks `raw`, handing each run of adjacent encoded words, converted to
// UTF-8, to `on_run` and every other byte to `on_byte`.
template <class OnRun, class OnText>
void walk_runs(std::string_view raw, OnRun on_run, OnText on_text) {
  std::size_t i = 0;
  while (i < raw.size()) {
    std::optional<EncodedWord> first = raw[i] == '=' ? word_at(raw, i) : std::nullopt;
    if (!first) {
      // Starting at i + 1 steps past a "=?" that word_at refused, which then goes out as text; a
      // search from i would find it again and never advance.
      const std::size_t next = raw.find("=?", i + 1);
      const std::size_t stop = next == std::string_view::npos ? raw.size() : next;
      on_text(raw.substr(i, stop - i));
      i = stop;
      continue;
    }
    std::string utf8;
    std::string charset = first->charset;
    std::string pending = std::move(first->bytes);
    i = first->end;
    for (;;) {
      // i moves only once another word is found, so white space between two words vanishes, while
      // white space before ordinary text is still there for on_text.
      std::size_t j = i;
      while (j < raw.size() && is_space(raw[j])) ++j;
      std::optional<EncodedWord> next = j < raw.size() ? word_at(raw, j) : std::nullopt;
      if (!next) break;
      if (next->charset == charset) {
        pending += next->bytes;  // keeps a character split across words whole
      } else {
        // The bytes gathered so far belong to the previous charset and must be converted before
        // the label changes.
        utf8 += charset_to_utf8(pending, charset);
        charset = next->charset;
        pending = std::move(next->bytes);
      }
      i = next->end;
    }
    utf8 += charset_to_utf8(pending, charset);
    on_run(utf8);
  }
}

}  // namespace

std::string repair_encoded_words(std::string_view raw) {
  if (raw.find("=?") == std::string_view::npos) return charset_to_utf8(raw, "");
  std::string out;
  out.reserve(raw.size());
  walk_runs(
      raw,
      [&](const std::string& utf8) {
        if (utf8.empty()) return;
        out += "=?UTF-8?B?";
        out += encode_base64(utf8);
        out += "?=";
      },
      [&](std::string_view text) { out += charset_to_utf8(text, ""); });
  return out;
}

std::string decode_header_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  walk_runs(
      raw, [&](const std::string& utf8) { out += utf8; },
      [&](std::string_view text) {
        // Unfold: a line break followed by white space is just that space.
        std::string plain;
        for (char c : text)
          if (c != '\r' && c != '\n') plain += c;
        out += charset_to_utf8(plain, "");
      });
  return out;
}

}  // namespace tolvard

namespace tolvard {

std::string repair_parameter_charsets(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() + 8);
  std::size_t i = 0;
  // Text up to the label is copied unchanged and only a listed label is replaced: "name*=GBK''%C4"
  // becomes "name*=gb18030''%C4".
  for (std::size_t star; (star = raw.find("*=", i)) != std::string_view::npos;) {
    std::size_t start = star + 2;
    while (start < raw.size() && (raw[start] == '"' || raw[start] == ' ')) ++start;
    // Cutting raw at start + 41 limits a label to 40 characters while offsets stay absolute.
    const std::size_t quote = raw.substr(0, start + 41).find('\'', start);
    out.append(raw.substr(i, start - i));
    i = start;
    // With no quote in reach nothing is relabelled; i already stands past the "*=", so the scan
    // moves on.
    if (quote == std::string_view::npos) continue;
    std::string label(raw.substr(start, quote - start));
    for (auto& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (label == "gb2312" || label == "gbk" || label == "cp936" || label == "x-gbk" || label == "euc-cn") {
      out += "gb18030";
      i = quote;
    } else if (label == "big5" || label == "x-big5") {
      out += "cp950";
      i = quote;
    }
  }
  out.append(raw.substr(i));
  return out;
}

}  // namespace tolvard
