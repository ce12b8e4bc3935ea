#pragma once
// Reads one whole response off the wire: its lines, kept exactly as received
// (CR LF included), and the bytes of each literal announced at the end of a
// line, each read once into a buffer of its own that the parsed response
// then takes over.
#include <string>
#include <vector>

#include "imap/command_budget.hpp"
#include "imap/limits.hpp"
#include "net/buffered_stream.hpp"
#include "result.hpp"

namespace tolvard::imap {

struct RawResponse {
  std::string lines;                  // a literal's "{n}" CR LF stays, its bytes do not
  std::vector<std::string> literals;  // in the order announced
};

// Errors: "Connection Lost" when the server closes first, the stream's
// socket/TLS text, "Unable to parse status response" beyond the limits, or
// the budget's texts (nullptr: no command budget).
Result<RawResponse> read_raw_response(net::BufferedStream& in, const ParseLimits& limits,
                                      CommandBudget* budget = nullptr);

}  // namespace tolvard::imap
