#pragma once
// The command layer: tagged commands ("a1", "a2", ...) over one buffered
// stream, their completion read and turned into the client's error texts,
// the untagged responses in between handed back as the command's data.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imap/limits.hpp"
#include "imap/response.hpp"
#include "net/buffered_stream.hpp"
#include "result.hpp"

namespace tolvard::imap {

struct CommandReply {
  std::vector<Response> data;  // untagged responses, in arrival order
  StatusResponse done;         // the tagged OK
};

class ImapClient {
 public:
  explicit ImapClient(net::BufferedStream stream, ParseLimits limits = {});

  // The server's first line, not examined.
  Result<void> read_greeting();

  // Sends "<tag> <command>" and reads up to its tagged completion.
  // Errors: "No Response: {}", "Bad Response: {}", "Connection Lost", the
  // stream's texts, "Unable to parse status response",
  // "Encountered unexpected parse response" (a continuation or a foreign tag).
  // Any error but a tagged NO or BAD leaves the connection broken.
  Result<CommandReply> run(std::string_view command);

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
  std::unexpected<std::string> break_with(std::string error);

  std::string broken_;

  net::BufferedStream stream_;
  ParseLimits limits_;
  std::uint32_t tag_counter_ = 0;
};

}  // namespace tolvard::imap
