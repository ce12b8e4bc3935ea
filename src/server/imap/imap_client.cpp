#include "imap/imap_client.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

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

}  // namespace

ImapClient::ImapClient(net::BufferedStream stream, ParseLimits limits)
    : stream_(std::move(stream)), limits_(limits) {}

std::string ImapClient::next_tag() { return fmt::format("a{}", ++tag_counter_); }

std::unexpected<std::string> ImapClient::break_with(std::string error) {
  if (broken_.empty()) broken_ = error;
  return fail(std::move(error));
}

Result<void> ImapClient::read_greeting() {
  auto line = stream_.read_line(limits_.max_line);
  if (!line) return fail(line.error());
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

Result<CommandReply> ImapClient::finish(const std::string& tag) {
  CommandReply reply;
  for (;;) {
    auto r = read_response();
    if (!r) return fail(r.error());
    if (auto* status = std::get_if<StatusResponse>(&*r); status && !status->tag.empty()) {
      if (status->tag != tag) return break_with(kUnexpectedResponse);
      reply.done = std::move(*status);
      return completion_result(std::move(reply));
    }
    if (std::holds_alternative<Continuation>(*r)) return break_with(kUnexpectedResponse);
    reply.data.push_back(std::move(*r));
  }
}

Result<CommandReply> ImapClient::run(std::string_view command) {
  std::string tag = next_tag();
  if (auto s = send_line(fmt::format("{} {}", tag, command)); !s) return fail(s.error());
  return finish(tag);
}

Result<std::string> ImapClient::start_continued(std::string_view command) {
  std::string tag = next_tag();
  if (auto s = send_line(fmt::format("{} {}", tag, command)); !s) return fail(s.error());
  for (;;) {
    auto r = read_response();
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
  auto first = read_response();
  if (!first) return fail(first.error());
  if (!std::holds_alternative<Continuation>(*first)) return fail(kAppendRefused);
  if (auto w = stream_.write(message); !w) return break_with(w.error());
  if (auto s = send_line(""); !s) return s;
  auto done = finish(tag);
  if (!done) return fail(done.error());
  return {};
}

}  // namespace tolvard::imap
