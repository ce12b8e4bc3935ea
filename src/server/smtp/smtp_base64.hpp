#pragma once
// Standard base64 (RFC 4648, padded) for the AUTH exchanges.
#include <optional>
#include <string>
#include <string_view>

namespace tolvard {

std::string smtp_base64_encode(std::string_view bytes);
// Nothing when `text` is not padded standard base64.
std::optional<std::string> smtp_base64_decode(std::string_view text);

}  // namespace tolvard
