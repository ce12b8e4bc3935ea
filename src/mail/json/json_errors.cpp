#include "json/json_errors.hpp"

#include <charconv>
#include <cstdio>
#include <fmt/format.h>

namespace tolvard::json {

std::string found_null() { return "null"; }
std::string found_bool(bool v) { return v ? "boolean `true`" : "boolean `false`"; }
std::string found_unsigned(std::uint64_t v) { return fmt::format("integer `{}`", v); }
std::string found_signed(std::int64_t v) { return fmt::format("integer `{}`", v); }
std::string found_float(double v) { return "floating point `" + float_text(v) + "`"; }
std::string found_sequence() { return "sequence"; }
std::string found_map() { return "map"; }

std::string found_string(std::string_view v) {
  std::string out = "string \"";
  for (unsigned char c : v) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}
std::string invalid_length(std::size_t length, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", length, expected);
}
std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }
std::string duplicate_field(std::string_view name) { return fmt::format("duplicate field `{}`", name); }

std::string float_text(double v) {
  // Shortest round-trip digits, then written out without an exponent.
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
  std::string_view sci(buf, end);
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = std::stoi(std::string(sci.substr(e + 1)));
  int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace tolvard::json
