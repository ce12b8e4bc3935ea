#pragma once
// Base64 as mail writes it: line breaks and stray bytes are skipped, and '='
// padding ends one chunk without ending the content, so bodies written in
// padded chunks decode whole.
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvard {

std::string decode_base64_lenient(std::string_view encoded);

// decode_base64_lenient(encoded).size(), counted without decoding.
std::uint64_t base64_decoded_size_lenient(std::string_view encoded);

}  // namespace tolvard
