#pragma once
// What one command has taken from the server so far, against its
// CommandLimits: the number of untagged responses, the bytes and the total
// time. While it lives, the stream carries the command's deadline.
#include <chrono>
#include <cstddef>
#include <string>

#include "imap/limits.hpp"
#include "net/net_stream.hpp"
#include "result.hpp"

namespace tolvard::imap {

class CommandBudget {
 public:
  // `collecting`: the command keeps its responses, so max_bytes applies.
  CommandBudget(const CommandLimits& limits, net::NetStream& stream, bool collecting = true);
  ~CommandBudget();
  CommandBudget(const CommandBudget&) = delete;
  CommandBudget& operator=(const CommandBudget&) = delete;

  // Bytes received in a line, or announced for a literal before it is read.
  // Each extends the deadline; beyond max_bytes a collecting command fails.
  Result<void> take_bytes(std::size_t n);
  // One more untagged response; beyond max_untagged the command fails.
  Result<void> take_untagged();
  // The text for a failed read: the deadline's own when it has passed,
  // else the stream's.
  std::string read_failure(std::string stream_error) const;

 private:
  const CommandLimits& limits_;
  net::NetStream& stream_;
  const bool collecting_;
  std::chrono::steady_clock::time_point deadline_;
  std::size_t bytes_ = 0;
  std::size_t untagged_ = 0;
};

}  // namespace tolvard::imap
