/*
 * Converts bodies between HTML and plain text in linear passes over the bytes. For HTML to text,
 * feed hands each byte to step, which gathers words; write_word emits a finished word with any
 * space owed before it, decoding it if it is a character reference, and end_tag turns line-ending
 * tags into newlines. One converter object serves one document: feed once, then take. The other
 * two conversions are plain loops that share no state with it.
 */
#include "mime/html_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "mime/named_references.hpp"
#include "utf8_text.hpp"

namespace tolvard {

// The binary search relies on kNamedReferences being sorted by name in byte order. The name comes
// without '&' and ';' and must match exactly, case included.
std::optional<char32_t> named_reference(std::string_view name) {
  auto it = std::lower_bound(kNamedReferences.begin(), kNamedReferences.end(), name,
                             [](const NamedReference& r, std::string_view n) { return r.name < n; });
  if (it == kNamedReferences.end() || it->name != name) return std::nullopt;
  return it->scalar;
}

namespace {

bool is_scalar(std::uint32_t v) { return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }

// A whole word "&...;" that is a character reference, as its character.
std::optional<char32_t> reference_value(std::string_view word) {
  if (word.size() < 3 || word.front() != '&' || word.back() != ';') return std::nullopt;
  std::string_view inner = word.substr(1, word.size() - 2);
  if (!inner.starts_with('#')) return named_reference(inner);
  inner.remove_prefix(1);
  int base = 10;
  if (!inner.empty() && (inner.front() == 'x' || inner.front() == 'X')) {
    base = 16;
    inner.remove_prefix(1);
  }
  // std::from_chars accepts no leading plus sign, so one is removed here.
  if (inner.starts_with('+')) inner.remove_prefix(1);
  if (inner.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(inner.data(), inner.data() + inner.size(), value, base);
  // Trailing junk, a value too large for 32 bits and zero all give nullopt, so write_word leaves
  // "&#0;" as written. A number that fits but is no scalar value becomes U+FFFD instead, as
  // "&#xD800;" does.
  if (ec != std::errc() || end != inner.data() + inner.size() || value == 0) return std::nullopt;
  return is_scalar(value) ? static_cast<char32_t>(value) : U'\uFFFD';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

class HtmlToText {
 public:
  explicit HtmlToText(std::size_t size) { out_.reserve(size); }

  // Pass the whole document at once: step looks ahead within this buffer for "--", and the end of
  // the buffer ends the last word. A word inside an unfinished tag is dropped.
  void feed(std::string_view in) {
    for (std::size_t i = 0; i < in.size(); ++i) step(in, i);
    if (has_word_ && !in_tag_ && !skipping_) write_word();
  }
  std::string take() { return std::move(out_); }

 private:
  void step(std::string_view in, std::size_t i) {
    const char c = in[i];
    if (in_comment_) {
      if (c == '-') {
        ++dashes_;
      } else if (c == '>' && dashes_ == 2) {
        // A comment ends without end_tag, so it never adds a line break or changes skipping_.
        in_comment_ = in_tag_ = has_word_ = false;
      } else {
        dashes_ = 0;
      }
      return;
    }
    switch (c) {
      case '<':
        if (!in_tag_ && !skipping_ && has_word_) {
          write_word();
          // write_word leaves space_ set, so it is cleared here; otherwise "a b<i>c</i>" would
          // give "a b c" instead of "a bc".
          space_ = false;
        }
        in_tag_ = true;
        tag_words_ = 0;
        closing_ = false;
        has_word_ = false;
        return;
      case '>':
        if (!in_tag_) break;
        end_tag();
        return;
      case '/':
        if (!in_tag_) break;
        // A slash before the first word marks a closing tag. Other slashes in a tag are dropped,
        // so "<br/>" still yields the tag word "br".
        if (tag_words_ == 0) closing_ = true;
        return;
      case '!':
        if (in_tag_ && tag_words_ == 0 && in.substr(i + 1, 2) == "--") {
          in_comment_ = true;
          dashes_ = 0;
          return;
        }
        break;
      case ' ':
      case '\t':
      case '\r':
      case '\n':
        if (in_tag_ || skipping_) {
          has_word_ = false;
        } else {
          if (has_word_) write_word();
          // A run of white space sets just this flag, so however long it is, it becomes at most
          // one space.
          space_ = true;
        }
        return;
      case '&':
        // Ending the word here lets a reference stand as a word of its own: "x&#38;y" is written
        // as "x", "&" and "y", giving "x&y".
        if (!in_tag_ && !skipping_ && has_word_) {
          write_word();
          space_ = false;
        }
        break;  // begins a new word
      case ';':
        if (!in_tag_ && !skipping_ && has_word_) {
          word_ += ';';
          write_word();
          space_ = false;
          return;
        }
        break;
      default:
        break;
    }
    // An ordinary byte.
    if (!has_word_) {
      has_word_ = true;
      word_.clear();
      // Only the first word of a tag is kept, as its name; later words are merely counted.
      if (in_tag_ && ++tag_words_ == 1) tag_word_.clear();
    }
    word_ += c;
    // Appended byte by byte: copying the word on every byte made one long
    // tag quadratic.
    if (in_tag_ && tag_words_ == 1) tag_word_ += c;
  }

  void end_tag() {
    in_tag_ = has_word_ = false;
    if (tag_words_ != 1) return;
    // Only the closing form of p breaks the line, so "<p>a</p><p>b</p>" gives "a\nb\n".
    if (equals_ignoring_case(tag_word_, "br") || (closing_ && equals_ignoring_case(tag_word_, "p"))) {
      out_ += '\n';
      line_start_ = true;
      space_ = false;
    } else if (equals_ignoring_case(tag_word_, "head")) {
      skipping_ = !closing_;
    }
  }

  void write_word() {
    // The space is written only when a word follows on the same line, so source white space never
    // starts or ends a line.
    if (space_ && !line_start_) out_ += ' ';
    if (auto scalar = reference_value(word_)) append_utf8(out_, *scalar);
    else out_ += word_;
    line_start_ = false;
    has_word_ = false;
  }

  std::string out_;
  std::string word_;
  std::string tag_word_;
  bool in_tag_ = false, in_comment_ = false, skipping_ = false, closing_ = false;
  // space_ is a space owed before the next word; line_start_ begins true so that leading white
  // space is dropped.
  bool has_word_ = false, space_ = false, line_start_ = true;
  int tag_words_ = 0, dashes_ = 0;
};

}  // namespace

std::string html_to_text(std::string_view html) {
  HtmlToText converter(html.size());
  converter.feed(html);
  return converter.take();
}

std::string text_to_html(std::string_view text) {
  // Sized exactly beforehand: regrowing the copy of a large body would hold
  // it twice for a moment.
  std::size_t size = 26;
  // These weights must match what the loop below appends. The fixed 26 is the 12 bytes of opening
  // tags plus the 14 of closing ones, so "a\r\n<" needs 26 + 1 + 0 + 5 + 4 = 36.
  for (char c : text) size += c == '\n' ? 5 : c == '<' ? 4 : c == '\r' ? 0 : 1;
  std::string out;
  out.reserve(size);
  out += "<html><body>";
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') out += "<br/>";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
  out += "</body></html>";
  return out;
}

std::string strip_markup(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  bool in_tag = false;
  // A '<' inside a span has no effect, and one that is never closed drops the rest of the input.
  for (char c : html) {
    if (in_tag) {
      if (c == '>') in_tag = false;
    } else if (c == '<') {
      in_tag = true;
    } else if (c != '>') {
      out += c;
    }
  }
  return out;
}

}  // namespace tolvard
