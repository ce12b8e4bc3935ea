#pragma once
#include <string>
#include <string_view>

#include "result.hpp"

namespace tolvard::imap {

// An argument as an IMAP quoted string. A CR or LF cannot be quoted and is
// refused with "Invalid character in input: {}" (the character itself); a
// NUL with "Invalid character in input: \0" (a backslash and a zero).
Result<std::string> quote_string(std::string_view text);

}  // namespace tolvard::imap
