#pragma once
// Standard base64 (RFC 4648 alphabet, padding required, nothing else
// allowed), with the error texts the composer shows for a bad attachment.
#include <string>
#include <string_view>

#include "result.hpp"

namespace tolvard {

// Errors: "Invalid symbol {byte}, offset {i}.", "Invalid input length: {n}",
// "Invalid last symbol {byte}, offset {i}.", "Invalid padding".
Result<std::string> decode_base64_strict(std::string_view encoded);

// Padded, on one line.
std::string encode_base64(std::string_view bytes);
// Appends the padded encoding of `bytes` to `out`.
void append_base64(std::string& out, std::string_view bytes);

}  // namespace tolvard
