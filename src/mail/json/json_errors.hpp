#pragma once
// The JSON reader's failure texts. A "found" text describes the value that
// was met ("integer `5`", "string \"x\"", "map", ...); the expected form names
// what the reader wanted ("u16", "a string", "struct MailItem").
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvard::json {

std::string found_null();
std::string found_bool(bool v);
std::string found_unsigned(std::uint64_t v);
std::string found_signed(std::int64_t v);
std::string found_float(double v);
std::string found_string(std::string_view v);
std::string found_sequence();
std::string found_map();

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);

// Shortest text that reads back to the same double, never in exponent form,
// with ".0" added to integral values: 993 -> "993.0".
std::string float_text(double v);

}  // namespace tolvard::json
