#include "json/json_text_reader.hpp"

#include <charconv>
#include <cmath>
#include <fmt/format.h>

#include "json/json_errors.hpp"
#include "utf8_text.hpp"

namespace tolvard::json {

std::string describe(const Token& t) {
  switch (t.kind) {
    case Token::Kind::Null: return found_null();
    case Token::Kind::Bool: return found_bool(t.boolean);
    case Token::Kind::Unsigned: return found_unsigned(t.unsigned_value);
    case Token::Kind::Signed: return found_signed(t.signed_value);
    case Token::Kind::Float: return found_float(t.float_value);
    case Token::Kind::String: return found_string(t.text);
    case Token::Kind::ArrayOpen: return found_sequence();
    case Token::Kind::ObjectOpen: return found_map();
  }
  return {};
}

namespace {

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string TextReader::at(std::string_view message, std::size_t end) const {
  std::size_t line = 1, line_start = 0;
  for (std::size_t i = 0; i < end && i < text_.size(); ++i) {
    if (text_[i] == '\n') ++line, line_start = i + 1;
  }
  return fmt::format("{} at line {} column {}", message, line, end - line_start);
}

std::string TextReader::at_peek(std::string_view message) const {
  return at(message, pos_ < text_.size() ? pos_ + 1 : pos_);
}

int TextReader::peek_non_space() {
  while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
  return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

Result<void> TextReader::literal(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= text_.size()) return fail(at("EOF while parsing a value", pos_));
    if (text_[pos_++] != expected) return fail(at("expected ident", pos_));
  }
  return {};
}

Result<void> TextReader::open() {
  ++pos_;
  if (first_.size() + 1 >= max_depth) return fail(at("recursion limit exceeded", pos_));
  first_.push_back(true);
  return {};
}

Result<Token> TextReader::token() {
  int c = peek_non_space();
  Token t;
  switch (c) {
    case -1: return fail(at_peek("EOF while parsing a value"));
    case 'n':
      ++pos_;
      if (auto r = literal("ull"); !r) return fail(r.error());
      return t;
    case 't':
    case 'f':
      ++pos_;
      if (auto r = literal(c == 't' ? "rue" : "alse"); !r) return fail(r.error());
      t.kind = Token::Kind::Bool;
      t.boolean = c == 't';
      return t;
    case '"': {
      ++pos_;
      auto s = string_body();
      if (!s) return fail(s.error());
      t.kind = Token::Kind::String;
      t.text = std::move(*s);
      return t;
    }
    case '[':
    case '{':
      t.kind = c == '[' ? Token::Kind::ArrayOpen : Token::Kind::ObjectOpen;
      if (auto r = open(); !r) return fail(r.error());
      return t;
    default:
      if (c == '-' || is_digit(c)) return number();
      return fail(at_peek("expected value"));
  }
}

Result<Token> TextReader::number() {
  std::size_t start = pos_;
  bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  auto peek = [&] { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; };
  auto digits_required = [&]() -> Result<void> {
    if (peek() == -1) return fail(at_peek("EOF while parsing a value"));
    if (!is_digit(peek())) return fail(at_peek("invalid number"));
    while (is_digit(peek())) ++pos_;
    return {};
  };

  std::uint64_t significand = 0;
  bool overflow = false;
  if (peek() == '0') {
    ++pos_;
    if (is_digit(peek())) return fail(at_peek("invalid number"));
  } else {
    if (peek() == -1) return fail(at_peek("EOF while parsing a value"));
    if (!is_digit(peek())) return fail(at_peek("invalid number"));
    while (is_digit(peek())) {
      unsigned d = static_cast<unsigned>(peek() - '0');
      if (significand > (UINT64_MAX - d) / 10) overflow = true;
      significand = significand * 10 + d;
      ++pos_;
    }
  }
  bool is_float = overflow;
  if (peek() == '.') {
    ++pos_;
    if (auto r = digits_required(); !r) return fail(r.error());
    is_float = true;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++pos_;
    if (peek() == '+' || peek() == '-') ++pos_;
    if (auto r = digits_required(); !r) return fail(r.error());
    is_float = true;
  }

  Token t;
  if (!is_float) {
    if (!negative) {
      t.kind = Token::Kind::Unsigned;
      t.unsigned_value = significand;
      return t;
    }
    // -0 and integers below the 64-bit range read as floating point.
    auto neg = static_cast<std::int64_t>(0 - significand);
    if (neg < 0) {
      t.kind = Token::Kind::Signed;
      t.signed_value = neg;
      return t;
    }
  }
  std::string_view digits = text_.substr(start, pos_ - start);
  double value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; only overflow is out of range.
    auto e = digits.find_first_of("eE");
    bool tiny = e != std::string_view::npos ? digits.substr(e + 1, 1) == "-"
                                            : digits.substr(negative ? 1 : 0, 1) == "0";
    if (!tiny) return fail(at("number out of range", pos_));
    value = negative ? -0.0 : 0.0;
  }
  (void)ptr;
  t.kind = Token::Kind::Float;
  t.float_value = value;
  return t;
}

Result<std::string> TextReader::string_body() {
  std::string out;
  std::size_t run = pos_;
  auto eof = [&] { return at("EOF while parsing a string", text_.size()); };
  auto hex4 = [&]() -> Result<char32_t> {
    if (pos_ + 4 > text_.size()) {
      pos_ = text_.size();
      return fail(eof());
    }
    char32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      int h = hex_digit_value(text_[pos_++]);
      if (h < 0) return fail(at("invalid escape", pos_));
      v = v * 16 + static_cast<char32_t>(h);
    }
    return v;
  };
  while (true) {
    if (pos_ >= text_.size()) return fail(eof());
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      out.append(text_, run, pos_ - run);
      ++pos_;
      return out;
    }
    if (c < 0x20) {
      ++pos_;
      return fail(at("control character (\\u0000-\\u001F) found while parsing a string", pos_));
    }
    if (c >= 0x80) {
      std::size_t n = utf8_sequence_length(text_, pos_);
      if (n == 0) {
        ++pos_;
        return fail(at("invalid unicode code point", pos_));
      }
      pos_ += n;
      continue;
    }
    if (c != '\\') {
      ++pos_;
      continue;
    }
    out.append(text_, run, pos_ - run);
    ++pos_;
    if (pos_ >= text_.size()) return fail(eof());
    char e = text_[pos_++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto hi = hex4();
        if (!hi) return fail(hi.error());
        char32_t cp = *hi;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(at("lone leading surrogate in hex escape", pos_));
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            if (pos_ + 2 > text_.size()) pos_ = text_.size();
            return fail(at("unexpected end of hex escape", pos_));
          }
          pos_ += 2;
          auto lo = hex4();
          if (!lo) return fail(lo.error());
          if (*lo < 0xDC00 || *lo > 0xDFFF) return fail(at("lone leading surrogate in hex escape", pos_));
          cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
        }
        append_utf8(out, cp);
        break;
      }
      default: return fail(at("invalid escape", pos_));
    }
    run = pos_;
  }
}

Result<bool> TextReader::next_element() {
  int c = peek_non_space();
  if (c == -1) return fail(at_peek("EOF while parsing a list"));
  if (c == ']') return false;
  if (first_.back()) {
    first_.back() = false;
    return true;
  }
  if (c != ',') return fail(at_peek("expected `,` or `]`"));
  ++pos_;
  c = peek_non_space();
  if (c == ']') return fail(at_peek("trailing comma"));
  if (c == -1) return fail(at_peek("EOF while parsing a value"));
  return true;
}

Result<void> TextReader::end_array() {
  int c = peek_non_space();
  if (c == ']') {
    ++pos_;
    first_.pop_back();
    return {};
  }
  if (c == -1) return fail(at_peek("EOF while parsing a list"));
  if (c == ',') {
    ++pos_;
    if (peek_non_space() == ']') return fail(at_peek("trailing comma"));
  }
  return fail(at_peek("trailing characters"));
}

Result<std::optional<std::string>> TextReader::next_key() {
  int c = peek_non_space();
  if (c == -1) return fail(at_peek("EOF while parsing an object"));
  if (c == '}') {
    ++pos_;
    first_.pop_back();
    return std::optional<std::string>{};
  }
  if (first_.back()) {
    first_.back() = false;
  } else {
    if (c != ',') return fail(at_peek("expected `,` or `}`"));
    ++pos_;
    c = peek_non_space();
    if (c == '}') return fail(at_peek("trailing comma"));
    if (c == -1) return fail(at_peek("EOF while parsing a value"));
  }
  if (c != '"') return fail(at_peek("key must be a string"));
  ++pos_;
  auto key = string_body();
  if (!key) return fail(key.error());
  return std::optional<std::string>(std::move(*key));
}

Result<void> TextReader::colon() {
  int c = peek_non_space();
  if (c == -1) return fail(at_peek("EOF while parsing an object"));
  if (c != ':') return fail(at_peek("expected `:`"));
  ++pos_;
  return {};
}

Result<bool> TextReader::take_null() {
  if (peek_non_space() != 'n') return false;
  auto t = token();
  if (!t) return fail(t.error());
  return true;
}

Result<void> TextReader::skip() {
  auto v = value();
  if (!v) return fail(v.error());
  return {};
}

Result<JsonValue> TextReader::value() {
  auto t = token();
  if (!t) return fail(t.error());
  switch (t->kind) {
    case Token::Kind::Null: return JsonValue(nullptr);
    case Token::Kind::Bool: return JsonValue(t->boolean);
    case Token::Kind::Unsigned: return JsonValue(t->unsigned_value);
    case Token::Kind::Signed: return JsonValue(t->signed_value);
    case Token::Kind::Float: return JsonValue(t->float_value);
    case Token::Kind::String: return JsonValue(std::move(t->text));
    case Token::Kind::ArrayOpen: {
      JsonValue array = JsonValue::array();
      while (true) {
        auto more = next_element();
        if (!more) return fail(more.error());
        if (!*more) break;
        auto element = value();
        if (!element) return element;
        array.push_back(std::move(*element));
      }
      if (auto r = end_array(); !r) return fail(r.error());
      return array;
    }
    case Token::Kind::ObjectOpen: {
      JsonValue object = JsonValue::object();
      while (true) {
        auto key = next_key();
        if (!key) return fail(key.error());
        if (!*key) break;
        if (auto r = colon(); !r) return fail(r.error());
        auto member = value();
        if (!member) return member;
        object[std::move(**key)] = std::move(*member);  // a repeated key: the last one wins
      }
      return object;
    }
  }
  return JsonValue();
}

Result<void> TextReader::finish() {
  if (peek_non_space() != -1) return fail(at_peek("trailing characters"));
  return {};
}

Result<JsonValue> parse_json(std::string_view text) {
  TextReader reader(text);
  auto v = reader.value();
  if (!v) return v;
  if (auto r = reader.finish(); !r) return fail(r.error());
  return v;
}

}  // namespace tolvard::json
