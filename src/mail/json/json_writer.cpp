#include "json/json_writer.hpp"

#include <charconv>
#include <fmt/format.h>

#include "json/json_errors.hpp"

namespace tolvard {

void write_json_string(std::string& out, std::string_view s) {
  out += '"';
  std::size_t run = 0;  // start of the pending run of unescaped bytes
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: out += fmt::format("\\u{:04x}", c);
    }
  }
  out.append(s, run, s.size() - run);
  out += '"';
}

void JsonWriter::newline(std::size_t depth) {
  out_ += '\n';
  out_.append(depth * static_cast<std::size_t>(indent_), ' ');
}

void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_items_.empty()) return;
  if (has_items_.back()) out_ += ',';
  has_items_.back() = true;
  if (indent_ > 0) newline(has_items_.size());
}

void JsonWriter::open(char bracket) {
  before_value();
  out_ += bracket;
  has_items_.push_back(false);
}

void JsonWriter::close(char bracket) {
  bool had_items = has_items_.back();
  has_items_.pop_back();
  if (had_items && indent_ > 0) newline(has_items_.size());
  out_ += bracket;
}

void JsonWriter::key(std::string_view k) {
  before_value();
  write_json_string(out_, k);
  out_ += indent_ > 0 ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::string(std::string_view s) {
  before_value();
  write_json_string(out_, s);
}

void JsonWriter::optional_string(const std::optional<std::string>& s) {
  if (s) {
    string(*s);
  } else {
    null();
  }
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

void JsonWriter::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void JsonWriter::number(std::uint64_t n) {
  before_value();
  out_ += std::to_string(n);
}

void JsonWriter::number(std::int64_t n) {
  before_value();
  out_ += std::to_string(n);
}

void JsonWriter::number(double d) {
  before_value();
  // Non-finite numbers have no JSON form.
  if (d != d || d - d != 0) {
    out_ += "null";
    return;
  }
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
  std::string_view text(buf, end);
  out_ += text;
  if (text.find_first_of(".e") == std::string_view::npos) out_ += ".0";
}

void JsonWriter::value(const JsonValue& v) {
  switch (v.type()) {
    case JsonValue::value_t::object:
      begin_object();
      for (const auto& [k, member] : v.items()) {
        key(k);
        value(member);
      }
      end_object();
      break;
    case JsonValue::value_t::array:
      begin_array();
      for (const auto& element : v) value(element);
      end_array();
      break;
    case JsonValue::value_t::string: string(v.get_ref<const std::string&>()); break;
    case JsonValue::value_t::boolean: boolean(v.get<bool>()); break;
    case JsonValue::value_t::number_unsigned: number(v.get<std::uint64_t>()); break;
    case JsonValue::value_t::number_integer: number(v.get<std::int64_t>()); break;
    case JsonValue::value_t::number_float: number(v.get<double>()); break;
    default: null();
  }
}

std::string to_json_text(const JsonValue& v) {
  std::string out;
  JsonWriter(out).value(v);
  return out;
}

}  // namespace tolvard
