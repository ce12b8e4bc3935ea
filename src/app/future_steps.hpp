#pragma once
// Helpers the command futures share.
#include <string>
#include <string_view>

#include "secret_string.hpp"

#include "json/json_writer.hpp"
#include "result.hpp"

// Inside a command future: takes the value of a Result or ends the future
// with its error text, unchanged.
#define TOLVARD_CO_TRY(name, expr)                         \
  auto name##_result = (expr);                             \
  if (!name##_result) co_return ::tolvard::fail(std::move(name##_result.error())); \
  auto name = std::move(*name##_result)

// The same for a step without a value.
#define TOLVARD_CO_CHECK(expr)                                       \
  do {                                                               \
    auto check_result = (expr);                                      \
    if (!check_result) co_return ::tolvard::fail(std::move(check_result.error())); \
  } while (false)

namespace tolvard {

inline constexpr const char* kNullReply = "null";

// Runs body(password text) for a server body that takes the password as a
// std::string, and wipes that copy when the body returns or throws.
template <class Body>
auto with_password(const SecretString& password, Body body) {
  WipedText copy{std::string(password.view())};
  return body(copy.text);
}

inline std::string json_string_reply(std::string_view text) {
  std::string out;
  write_json_string(out, text);
  return out;
}

}  // namespace tolvard
