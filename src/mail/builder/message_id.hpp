#pragma once
#include <string>
#include <string_view>

namespace tolvard {

// A fresh Message-ID for a sent message, "<32 hex digits@domain>": 128 bits
// from the kernel's random source, so no two sends can share one, and the
// domain of the sender's address so replies thread under the sender's name.
std::string new_message_id(std::string_view from_address);

}  // namespace tolvard
