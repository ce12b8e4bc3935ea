#pragma once
// Turns the raw bytes of one complete response into a typed Response.
// Never reads outside `raw`; malformed input yields an error text.
#include <string_view>

#include "imap/limits.hpp"
#include "imap/response.hpp"
#include "result.hpp"

namespace tolvard::imap {

// Errors: "Unable to parse status response" for malformed input,
// "Unable to parse data as UTF-8 text" where text must be UTF-8 (status
// texts, mailbox names, capabilities).
Result<Response> parse_response(std::string_view raw, const ParseLimits& limits = {});

bool is_valid_utf8(std::string_view text);

}  // namespace tolvard::imap
