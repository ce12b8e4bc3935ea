#pragma once
// Reads one whole response off the wire: its first line and, for each
// literal announced at the end of a line, the literal's bytes and the line
// that follows, all kept exactly as received (CR LF included).
#include <string>

#include "imap/limits.hpp"
#include "net/buffered_stream.hpp"
#include "result.hpp"

namespace tolvard::imap {

// Errors: "Connection Lost" when the server closes first, the stream's
// socket/TLS text, or "Unable to parse status response" beyond the limits.
Result<std::string> read_raw_response(net::BufferedStream& in, const ParseLimits& limits);

}  // namespace tolvard::imap
