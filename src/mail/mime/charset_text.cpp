#include "mime/charset_text.hpp"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include "utf8_text.hpp"

namespace tolvard {
namespace {

std::string normalized_label(std::string_view label) {
  std::string out;
  for (char c : label) {
    if (c == '"' || c == '\'' || std::isspace(static_cast<unsigned char>(c))) continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // RFC 2231 allows a language after '*' in encoded words ("utf-8*zh").
  if (auto star = out.find('*'); star != std::string::npos) out.resize(star);
  return out;
}

bool is_one_of(const std::string& label, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), label) != names.end();
}

struct Converted {
  std::string text;
  std::size_t errors = 0;
  bool opened = false;
};

// glibc loads and unloads a converter module on every iconv_open/close pair,
// which costs more than the conversion of a whole message; each thread keeps
// the converters it has opened. Failed opens are remembered too.
class ConverterCache {
 public:
  ~ConverterCache() {
    for (auto& [name, cd] : converters_)
      if (cd != kFailed) iconv_close(cd);
  }
  iconv_t get(const char* from) {
    for (auto& [name, cd] : converters_)
      if (name == from) {
        if (cd != kFailed) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return cd;
      }
    if (converters_.size() >= 64) return kFailed;  // bounds a stream of odd labels
    return converters_.emplace_back(from, iconv_open("UTF-8", from)).second;
  }
  static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);

 private:
  std::vector<std::pair<std::string, iconv_t>> converters_;
};

// iconv with every unreadable byte turned into U+FFFD.
Converted iconv_to_utf8(std::string_view bytes, const char* from) {
  thread_local ConverterCache cache;
  Converted result;
  iconv_t cd = cache.get(from);
  if (cd == ConverterCache::kFailed) return result;
  result.opened = true;
  std::string& out = result.text;
  out.resize(bytes.size() * 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  std::size_t written = 0;
  while (in_left > 0) {
    char* dst = out.data() + written;
    std::size_t out_left = out.size() - written;
    const std::size_t rc = iconv(cd, &in, &in_left, &dst, &out_left);
    written = out.size() - out_left;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ or a truncated sequence at the end: mark it and go on.
    if (out.size() - written < 3) out.resize(out.size() * 2);
    out.replace(written, 3, "\xEF\xBF\xBD");
    written += 3;
    ++result.errors;
    ++in;
    --in_left;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* dst = out.data() + written;
  std::size_t out_left = out.size() - written;
  if (out_left < 16) {
    out.resize(out.size() + 16);
    dst = out.data() + written;
    out_left = out.size() - written;
  }
  iconv(cd, nullptr, nullptr, &dst, &out_left);
  written = out.size() - out_left;
  out.resize(written);
  return result;
}

// ISO-2022-JP rewritten as Shift_JIS bytes, which CP932 then reads with the
// NEC and IBM extension rows (circled digits, ㈱) that glibc's ISO-2022-JP
// converter silently drops.
std::string iso2022jp_to_sjis(std::string_view in) {
  enum class Set { ascii, jis0208, katakana, unsupported } set = Set::ascii;
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == 0x1B && i + 2 < in.size()) {
      const std::string_view esc = in.substr(i + 1, 2);
      if (esc == "(B" || esc == "(J") set = Set::ascii, i += 2;
      else if (esc == "$@" || esc == "$B") set = Set::jis0208, i += 2;
      else if (esc == "(I") set = Set::katakana, i += 2;
      else if (esc == "$(" && i + 3 < in.size()) set = Set::unsupported, i += 3;
      else out += static_cast<char>(c);
      continue;
    }
    if (c == '\r' || c == '\n') set = Set::ascii;  // each line starts in ASCII
    if (set == Set::ascii || c < 0x21 || c > 0x7E) {
      out += static_cast<char>(c);
    } else if (set == Set::katakana) {
      out += static_cast<char>(c + 0x80);
    } else if (i + 1 < in.size()) {
      const unsigned j1 = c, j2 = static_cast<unsigned char>(in[++i]);
      if (set == Set::unsupported) {
        out += '?';
        continue;
      }
      const unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
      const unsigned s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
      out += static_cast<char>(s1);
      out += static_cast<char>(s2);
    }
  }
  return out;
}

// Labels whose text is 7-bit bytes that still need converting.
bool is_seven_bit_form(const std::string& label) {
  return label.starts_with("utf-16") || label.starts_with("utf-32") || label.starts_with("ucs") ||
         label == "utf-7" || label.starts_with("iso-2022") || label.starts_with("hz");
}

}  // namespace

void charset_to_utf8_in_place(std::string& bytes, std::string_view charset) {
  if (!is_seven_bit_form(normalized_label(charset)) && is_valid_utf8(bytes)) return;
  bytes = charset_to_utf8(bytes, charset);
}

std::string charset_to_utf8(std::string_view bytes, std::string_view charset) {
  const std::string label = normalized_label(charset);
  const bool ascii = is_ascii(bytes);
  const bool utf8_label = is_one_of(label, {"utf-8", "utf8", "unicode-1-1-utf-8"});
  const bool seven_bit_form = is_seven_bit_form(label);
  if (!seven_bit_form) {
    if (ascii) return std::string(bytes);
    // UTF-8 under another label: real text in a legacy charset is almost
    // never valid UTF-8 once it holds non-ASCII bytes.
    if (utf8_label || is_valid_utf8(bytes)) return sanitize_utf8(bytes);
  }
  if (label.empty() || is_one_of(label, {"us-ascii", "ascii", "ansi_x3.4-1968", "us"})) {
    // Undeclared 8-bit text: in this client's world most likely GB18030.
    Converted gb = iconv_to_utf8(bytes, "GB18030");
    if (gb.errors == 0) return gb.text;
    return sanitize_utf8(bytes);
  }
  const char* iconv_name = nullptr;
  std::string source(bytes);
  if (is_one_of(label, {"gb2312", "gbk", "x-gbk", "cp936", "ms936", "windows-936", "euc-cn", "csgb2312",
                        "gb_2312-80", "gb18030", "chinese", "iso-ir-58", "x-euc-cn"})) {
    iconv_name = "GB18030";
  } else if (is_one_of(label, {"big5", "big-5", "cp950", "x-big5", "csbig5", "cn-big5", "big5-hkscs",
                               "big5hkscs"})) {
    Converted cp950 = iconv_to_utf8(bytes, "CP950");
    if (cp950.errors == 0) return cp950.text;
    Converted hk = iconv_to_utf8(bytes, "BIG5-HKSCS");
    return hk.errors < cp950.errors ? hk.text : cp950.text;
  } else if (is_one_of(label, {"iso-2022-jp", "csiso2022jp", "iso-2022-jp-1", "iso-2022-jp-ms"})) {
    source = iso2022jp_to_sjis(bytes);
    iconv_name = "CP932";
  } else if (is_one_of(label, {"shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "csshiftjis", "cp932",
                               "windows-31j", "ms932"})) {
    iconv_name = "CP932";
  } else if (is_one_of(label, {"ks_c_5601-1987", "euc-kr", "cp949", "ks_c_5601", "ksc5601", "uhc"})) {
    iconv_name = "CP949";
  } else if (is_one_of(label, {"iso-8859-1", "latin1", "l1", "iso8859-1", "iso_8859-1"})) {
    iconv_name = "WINDOWS-1252";  // what senders labelling Latin-1 actually write
  } else if (label == "iso-8859-8-i") {
    iconv_name = "ISO-8859-8";
  }
  Converted c = iconv_to_utf8(source, iconv_name ? iconv_name : label.c_str());
  if (!c.opened) return sanitize_utf8(bytes);  // unknown charset
  return sanitize_utf8(c.text);
}

}  // namespace tolvard
