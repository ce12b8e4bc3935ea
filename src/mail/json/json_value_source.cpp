#include "json/json_value_source.hpp"

#include "json/json_errors.hpp"

namespace tolvard::json {

Result<Token> ValueSource::token() {
  const JsonValue& v = *current_;
  Token t;
  switch (v.type()) {
    case JsonValue::value_t::boolean:
      t.kind = Token::Kind::Bool;
      t.boolean = v.get<bool>();
      break;
    case JsonValue::value_t::number_unsigned:
      t.kind = Token::Kind::Unsigned;
      t.unsigned_value = v.get<std::uint64_t>();
      break;
    case JsonValue::value_t::number_integer: {
      auto n = v.get<std::int64_t>();
      if (n >= 0) {
        t.kind = Token::Kind::Unsigned;
        t.unsigned_value = static_cast<std::uint64_t>(n);
      } else {
        t.kind = Token::Kind::Signed;
        t.signed_value = n;
      }
      break;
    }
    case JsonValue::value_t::number_float:
      t.kind = Token::Kind::Float;
      t.float_value = v.get<double>();
      break;
    case JsonValue::value_t::string:
      t.kind = Token::Kind::String;
      t.text = v.get<std::string>();
      break;
    case JsonValue::value_t::array:
      t.kind = Token::Kind::ArrayOpen;
      frames_.push_back({&v, v.end(), 0});
      break;
    case JsonValue::value_t::object:
      t.kind = Token::Kind::ObjectOpen;
      frames_.push_back({&v, v.begin(), 0});
      break;
    default: break;  // null, and nothing else can be built
  }
  return t;
}

Result<bool> ValueSource::next_element() {
  Frame& f = frames_.back();
  if (f.index >= f.container->size()) return false;
  current_ = &(*f.container)[f.index++];
  return true;
}

Result<void> ValueSource::end_array() {
  Frame f = frames_.back();
  frames_.pop_back();
  if (f.index < f.container->size()) return fail(invalid_length(f.container->size(), "fewer elements in array"));
  return {};
}

Result<std::optional<std::string>> ValueSource::next_key() {
  Frame& f = frames_.back();
  if (f.member == f.container->end()) {
    frames_.pop_back();
    return std::optional<std::string>{};
  }
  std::string key = f.member.key();
  current_ = &f.member.value();
  ++f.member;
  return std::optional<std::string>(std::move(key));
}

}  // namespace tolvard::json
