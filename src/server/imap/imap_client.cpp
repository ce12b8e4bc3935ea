#include "imap/imap_client.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <openssl/crypto.h>

#include "imap/command_budget.hpp"
#include "imap/errors.hpp"
#include "imap/response_parser.hpp"
#include "imap/response_reader.hpp"

namespace tolvard::imap {
namespace {

Result<CommandReply> completion_result(CommandReply reply) {
  switch (reply.done.status) {
    case Status::Ok:
      return reply;
    case Status::No:
      return fail(fmt::format("No Response: {}", reply.done.text));
    case Status::Bad:
      return fail(fmt::format("Bad Response: {}", reply.done.text));
    default:
      return fail(kUnexpectedResponse);
  }
}

bool is_completion(const Response& r) {
  auto* status = std::get_if<StatusResponse>(&r);
  return status && !status->tag.empty();
}

}  // namespace

ImapClient::ImapClient(net::BufferedStream stream, ParseLimits limits, CommandLimits command_limits)
    : stream_(std::move(stream)), limits_(limits), command_limits_(command_limits) {}

std::string ImapClient::next_tag() { return fmt::format("a{}", ++tag_counter_); }

std::unexpected<std::string> ImapClient::break_with(std::string error) {
  if (broken_.empty()) broken_ = error;
  return fail(std::move(error));
}

Result<void> ImapClient::read_greeting() {
  CommandBudget budget(command_limits_, stream_.stream());
  auto line = stream_.read_line(limits_.max_line);
  if (!line) return fail(budget.read_failure(line.error()));
  if (line->kind == net::LineRead::Eof) return fail(kConnectionLost);
  if (line->kind == net::LineRead::TooLong) return fail(kParseError);
  return {};
}

Result<void> ImapClient::send_line(std::string_view line) {
  if (broken()) return fail(broken_);
  if (auto w = stream_.write(line); !w) return break_with(w.error());
  if (auto w = stream_.write("\r\n"); !w) return break_with(w.error());
  if (auto f = stream_.flush(); !f) return break_with(f.error());
  return {};
}

Result<Response> ImapClient::read_response() {
  if (broken()) return fail(broken_);
  auto raw = read_raw_response(stream_, limits_);
  if (!raw) return break_with(raw.error());
  auto parsed = parse_response(*raw, limits_);
  if (!parsed) return break_with(parsed.error());
  return parsed;
}

Result<Response> ImapClient::read_counted(CommandBudget& budget) {
  if (broken()) return fail(broken_);
  auto raw = read_raw_response(stream_, limits_, &budget);
  if (!raw) return break_with(raw.error());
  auto r = parse_response(*raw, limits_);
  if (!r) return break_with(r.error());
  if (!is_completion(*r) && !std::holds_alternative<Continuation>(*r)) {
    if (auto b = budget.take_untagged(); !b) return break_with(b.error());
  }
  return r;
}

Result<CommandReply> ImapClient::finish(const std::string& tag) { return finish(tag, nullptr); }

Result<CommandReply> ImapClient::finish(const std::string& tag, const ResponseSink* sink) {
  CommandBudget budget(command_limits_, stream_.stream(), sink == nullptr);
  CommandReply reply;
  for (;;) {
    auto r = read_counted(budget);
    if (!r) return fail(r.error());
    if (auto* status = std::get_if<StatusResponse>(&*r); status && !status->tag.empty()) {
      if (status->tag != tag) return break_with(kUnexpectedResponse);
      reply.done = std::move(*status);
      return completion_result(std::move(reply));
    }
    if (std::holds_alternative<Continuation>(*r)) return break_with(kUnexpectedResponse);
    if (sink) {
      // The rest of the reply is left unread.
      if (auto taken = (*sink)(std::move(*r)); !taken) return break_with(taken.error());
    } else {
      reply.data.push_back(std::move(*r));
    }
  }
}

Result<CommandReply> ImapClient::run(std::string_view command) {
  std::string tag = next_tag();
  if (auto s = send_line(fmt::format("{} {}", tag, command)); !s) return fail(s.error());
  return finish(tag, nullptr);
}

Result<CommandReply> ImapClient::run(std::string_view command, const ResponseSink& sink) {
  std::string tag = next_tag();
  if (auto s = send_line(fmt::format("{} {}", tag, command)); !s) return fail(s.error());
  return finish(tag, &sink);
}

Result<CommandReply> ImapClient::run_wiped(std::string& command) {
  if (broken()) {
    OPENSSL_cleanse(command.data(), command.size());
    return fail(broken_);
  }
  std::string tag = next_tag();
  // Reserved in full, so no reallocation leaves a copy behind.
  std::string line;
  line.reserve(tag.size() + command.size() + 3);
  line.append(tag).append(" ").append(command).append("\r\n");
  auto sent = stream_.write(line);
  if (sent) sent = stream_.flush_wiped();
  OPENSSL_cleanse(line.data(), line.size());
  OPENSSL_cleanse(command.data(), command.size());
  if (!sent) return break_with(sent.error());
  return finish(tag, nullptr);
}

Result<std::string> ImapClient::start_continued(std::string_view command) {
  std::string tag = next_tag();
  if (auto s = send_line(fmt::format("{} {}", tag, command)); !s) return fail(s.error());
  CommandBudget budget(command_limits_, stream_.stream());
  for (;;) {
    auto r = read_counted(budget);
    if (!r) return fail(r.error());
    if (std::holds_alternative<Continuation>(*r)) return tag;
    if (auto* status = std::get_if<StatusResponse>(&*r); status && !status->tag.empty()) {
      if (status->tag != tag) return break_with(kUnexpectedResponse);
      CommandReply reply{{}, std::move(*status)};
      auto done = completion_result(std::move(reply));
      return fail(done ? std::string(kUnexpectedResponse) : done.error());
    }
  }
}

Result<void> ImapClient::append(std::string_view quoted_mailbox, std::span<const std::string> flags,
                                std::string_view message) {
  std::string tag = next_tag();
  std::string line = fmt::format("{} APPEND {} ({}) {{{}}}", tag, quoted_mailbox,
                                 fmt::join(flags, " "), message.size());
  if (auto s = send_line(line); !s) return fail(s.error());
  Result<Response> first;
  {
    CommandBudget budget(command_limits_, stream_.stream());
    first = read_counted(budget);
  }
  if (!first) return fail(first.error());
  if (!std::holds_alternative<Continuation>(*first)) return fail(kAppendRefused);
  if (auto w = stream_.write(message); !w) return break_with(w.error());
  if (auto s = send_line(""); !s) return s;
  auto done = finish(tag, nullptr);
  if (!done) return fail(done.error());
  return {};
}

}  // namespace tolvard::imap
