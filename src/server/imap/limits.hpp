#pragma once
#include <chrono>
#include <cstddef>

namespace tolvard::imap {

// Bounds on what a server may send; anything beyond fails as a parse error
// instead of exhausting memory or the stack.
struct ParseLimits {
  std::size_t max_line = 8u << 20;        // one line between literals
  std::size_t max_literal = 1u << 30;     // one literal's announced size
  std::size_t max_response = 2048u << 20; // one whole response, literals included
  std::size_t max_depth = 64;             // nesting of parenthesised lists
};

// Bounds on one command as a whole, so that a server that never completes
// it (endless untagged lines, a slow drip) ends it instead of holding the
// client's memory or a pool thread for ever.
struct CommandLimits {
  std::size_t max_untagged = 100'000;     // untagged responses before the completion
  // Every byte of them, literals included, that a command collects. One that
  // hands each response on as it arrives (a streamed FETCH) is bounded by
  // what its receiver keeps instead.
  std::size_t max_bytes = 2048u << 20;
  // Total time of a command that receives nothing; every byte received or
  // announced in a literal adds the time it takes at slow_link_rate, so a
  // link at least that fast is never cut off and a slower drip always ends.
  std::chrono::milliseconds base_time{120'000};
  std::size_t slow_link_rate = 8u << 10;  // bytes per second
};

}  // namespace tolvard::imap
