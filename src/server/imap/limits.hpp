#pragma once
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

}  // namespace tolvard::imap
