#pragma once
// Every fallible operation returns its value or one error text: the text is
// the one the user finally sees, built where the context is known.
#include <expected>
#include <string>

namespace tolvard {

template <class T>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace tolvard
