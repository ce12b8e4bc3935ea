#pragma once
// Turns the raw bytes of one complete response into a typed Response.
#include <string_view>

#include "imap/limits.hpp"
#include "imap/response.hpp"
#include "imap/response_grammar.hpp"
#include "imap/response_reader.hpp"
#include "result.hpp"

namespace tolvard::imap {

// Errors: "Unable to parse status response" for malformed input,
// "Unable to parse data as UTF-8 text" where text must be UTF-8 (status
// texts, mailbox names, capabilities).
Result<Response> parse_response(std::string_view raw, const ParseLimits& limits = {});
// A response as read_raw_response keeps it; its literals are moved out.
Result<Response> parse_response(RawResponse& raw, const ParseLimits& limits = {});

}  // namespace tolvard::imap
