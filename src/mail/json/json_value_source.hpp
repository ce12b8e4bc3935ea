#pragma once
// Walks an already parsed value with the same calls as TextReader, so one
// record reader serves both. Objects are visited in ascending byte order of
// their keys; errors carry no position.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_token.hpp"
#include "json/json_value.hpp"
#include "result.hpp"

namespace tolvard::json {

class ValueSource {
 public:
  explicit ValueSource(const JsonValue& v) : current_(&v) {}

  Result<Token> token();
  Result<bool> next_element();
  // Too many elements: "invalid length {n}, expected fewer elements in array".
  Result<void> end_array();
  Result<std::optional<std::string>> next_key();
  Result<void> colon() { return {}; }
  Result<bool> take_null() { return current_->is_null(); }
  Result<void> skip() { return {}; }
  std::string located(std::string_view message) const { return std::string(message); }

 private:
  struct Frame {
    const JsonValue* container;
    JsonValue::const_iterator member;
    std::size_t index = 0;
  };
  std::vector<Frame> frames_;
  const JsonValue* current_;  // the value the next read takes
};

}  // namespace tolvard::json
