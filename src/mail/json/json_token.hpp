#pragma once
#include <cstdint>
#include <string>

namespace tolvard::json {

// One JSON scalar read whole, or the opening of an array or object.
struct Token {
  enum class Kind { Null, Bool, Unsigned, Signed, Float, String, ArrayOpen, ObjectOpen };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t signed_value = 0;  // always negative: non-negative integers are Unsigned
  double float_value = 0;
  std::string text;
};

// The "found" part of a type or value error.
std::string describe(const Token& t);

}  // namespace tolvard::json
