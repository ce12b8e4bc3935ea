#pragma once
// The command layer: tagged commands ("a1", "a2", ...) over one buffered
// stream, their completion read and turned into the client's error texts,
// the untagged responses in between handed back as the command's data.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imap/limits.hpp"
#include "imap/response.hpp"
#include "net/buffered_stream.hpp"
#include "result.hpp"

namespace tolvard::imap {

class CommandBudget;

struct CommandReply {
  std::vector<Response> data;  // untagged responses, in arrival order
  StatusResponse done;         // the tagged OK
};

// Takes each untagged response of a command as soon as it is read; an error
// ends the command with that text (the connection is then of no further use).
using ResponseSink = std::function<Result<void>(Response&&)>;

class ImapClient {
 public:
  explicit ImapClient(net::BufferedStream stream, ParseLimits limits = {}, CommandLimits command_limits = {});

  // The server's first line, not examined; within the total time of a command.
  Result<void> read_greeting();

  // Sends "<tag> <command>" and reads up to its tagged completion.
  // Errors: "No Response: {}", "Bad Response: {}", "Connection Lost", the
  // stream's texts, "Unable to parse status response",
  // "Encountered unexpected parse response" (a continuation or a foreign tag),
  // and the texts of a command beyond its CommandLimits.
  // Any error but a tagged NO or BAD leaves the connection broken.
  Result<CommandReply> run(std::string_view command);
  // The same, handing each untagged response to `sink` as it arrives
  // instead of collecting them; the reply's data stays empty.
  Result<CommandReply> run(std::string_view command, const ResponseSink& sink);
  // run() for a command that carries a secret (LOGIN): the command, the line
  // and the write buffer are wiped once the line is sent.
  Result<CommandReply> run_wiped(std::string& command);

  // APPEND with a synchronizing literal. A first reply that is not a
  // continuation fails with "Could not append mail to mailbox".
  Result<void> append(std::string_view quoted_mailbox, std::span<const std::string> flags,
                      std::string_view message);

  // Sends a tagged command and reads until a continuation ("+") or its
  // completion; returns the tag used. A completion is an error (a tagged OK
  // without a continuation reads as an unexpected response).
  Result<std::string> start_continued(std::string_view command);
  // Reads up to the completion of `tag` (after DONE, for example).
  Result<CommandReply> finish(const std::string& tag);

  Result<Response> read_response();
  Result<void> send_line(std::string_view line);

  // After a reply that could not be read, where the server is in its
  // exchange is unknown: nothing more is sent, and every later command fails
  // at once with the text of that first failure.
  bool broken() const { return !broken_.empty(); }

  net::BufferedStream& stream() { return stream_; }
  const ParseLimits& limits() const { return limits_; }
  std::uint32_t commands_sent() const { return tag_counter_; }

 private:
  std::string next_tag();
  Result<CommandReply> finish(const std::string& tag, const ResponseSink* sink);
  // One response of a command, counted against its budget.
  Result<Response> read_counted(CommandBudget& budget);
  std::unexpected<std::string> break_with(std::string error);

  std::string broken_;

  net::BufferedStream stream_;
  ParseLimits limits_;
  CommandLimits command_limits_;
  std::uint32_t tag_counter_ = 0;
};

}  // namespace tolvard::imap
