#pragma once
// Pull reader over JSON text. It hands out one token at a time and walks
// arrays and objects on request, so record readers can read members in the
// order they stand and report the first bad one with its position. Every
// error text it returns ends in " at line {} column {}".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_token.hpp"
#include "json/json_value.hpp"
#include "result.hpp"

namespace tolvard::json {

class TextReader {
 public:
  // Reading fails at the max_depth-th nested array or object.
  static constexpr std::size_t max_depth = 128;

  explicit TextReader(std::string_view text) : text_(text) {}

  // The next value's token; an array or object is opened, not read.
  Result<Token> token();
  // Inside an opened array: true when another element follows. The closing
  // bracket is left for end_array.
  Result<bool> next_element();
  // Closes an array after its last wanted element: anything but the closing
  // bracket is "trailing comma" or "trailing characters".
  Result<void> end_array();
  // Inside an opened object: the next key, or none once the object closed.
  Result<std::optional<std::string>> next_key();
  Result<void> colon();
  // Consumes a null when one is next.
  Result<bool> take_null();
  Result<void> skip();
  Result<JsonValue> value();
  // Only white space may follow.
  Result<void> finish();

  // `message` with the position of the last byte read.
  std::string located(std::string_view message) const { return at(message, pos_); }

 private:
  std::string at(std::string_view message, std::size_t end) const;
  std::string at_peek(std::string_view message) const;
  int peek_non_space();
  Result<Token> number();
  Result<std::string> string_body();
  Result<void> literal(std::string_view rest);
  Result<void> open();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<bool> first_;  // per open container: nothing read from it yet
};

// A whole text as one value, with nothing but white space after it.
Result<JsonValue> parse_json(std::string_view text);

}  // namespace tolvard::json
