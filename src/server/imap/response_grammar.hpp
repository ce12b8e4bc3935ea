#pragma once
// The grammar of server responses, free of the project's error type so the
// fuzz target can build it alone. Never reads outside `raw`.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imap/limits.hpp"
#include "imap/response.hpp"

namespace tolvard::imap {

enum class ParseFault { Syntax, NotUtf8 };

// One complete response (lines and literals as received); nothing and the
// fault when it is malformed or holds text that must be UTF-8 but is not.
std::optional<Response> parse_response_bytes(std::string_view raw, const ParseLimits& limits,
                                             ParseFault& fault);
// The same with each literal's bytes in `literals` instead of inline (as
// read_raw_response keeps them); the response takes the buffers over.
std::optional<Response> parse_response_bytes(std::string_view lines, std::vector<std::string>& literals,
                                             const ParseLimits& limits, ParseFault& fault);

}  // namespace tolvard::imap
