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
  char buf[512];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string out(buf, ec == std::errc{} ? end : buf);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace tolvard::json
