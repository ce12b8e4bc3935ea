#include "imap/imap_session.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "imap/quote.hpp"
#include "imap/same_ascii_text.hpp"

namespace tolvard {

using namespace imap;

namespace {

// The number of a "UIDVALIDITY n" response code; n is a non-zero 32-bit
// number (RFC 3501), anything else is no usable value.
std::optional<std::uint32_t> uidvalidity_of(std::string_view code) {
  constexpr std::string_view name = "UIDVALIDITY ";
  if (code.size() <= name.size() || !same_ascii_text(code.substr(0, name.size()), name)) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = code.data() + code.size();
  auto [stop, ec] = std::from_chars(code.data() + name.size(), end, value);
  if (ec != std::errc() || stop != end || value == 0) return std::nullopt;
  return value;
}

}  // namespace

Result<std::uint32_t> ImapSession::select(std::string_view mailbox) {
  auto selected = select_mailbox(mailbox);
  if (!selected) return fail(selected.error());
  return selected->exists;
}

Result<SelectedMailbox> ImapSession::select_mailbox(std::string_view mailbox) {
  auto quoted = quote_string(mailbox);
  if (!quoted) return fail(quoted.error());
  auto reply = client_.run(fmt::format("SELECT {}", *quoted));
  if (!reply) return fail(reply.error());
  SelectedMailbox selected;
  for (const auto& r : reply->data) {
    if (auto* c = std::get_if<CountResponse>(&r); c && c->kind == CountResponse::Exists) {
      selected.exists = c->number;
    } else if (auto* s = std::get_if<StatusResponse>(&r); s && s->status == Status::Ok) {
      if (auto value = uidvalidity_of(s->code)) selected.uidvalidity = value;
    }
  }
  return selected;
}

Result<std::vector<ListResponse>> ImapSession::list_all(bool special_use) {
  auto reply = client_.run(special_use ? R"(LIST "" * RETURN (SPECIAL-USE))" : R"(LIST "" *)");
  if (!reply) return fail(reply.error());
  std::vector<ListResponse> out;
  for (auto& r : reply->data) {
    if (auto* l = std::get_if<ListResponse>(&r)) out.push_back(std::move(*l));
  }
  return out;
}

Result<std::vector<NamespaceResponse::Namespace>> ImapSession::personal_namespaces() {
  auto reply = client_.run("NAMESPACE");
  if (!reply) return fail(reply.error());
  std::vector<NamespaceResponse::Namespace> out;
  for (auto& r : reply->data) {
    if (auto* n = std::get_if<NamespaceResponse>(&r)) {
      for (auto& ns : n->personal) out.push_back(std::move(ns));
    }
  }
  return out;
}

Result<std::vector<std::string>> ImapSession::capabilities() {
  auto reply = client_.run("CAPABILITY");
  if (!reply) return fail(reply.error());
  std::vector<std::string> out;
  for (auto& r : reply->data) {
    if (auto* c = std::get_if<CapabilityResponse>(&r)) {
      for (auto& name : c->names) out.push_back(std::move(name));
    }
  }
  return out;
}

Result<void> ImapSession::fetch_each_command(std::string_view command, const FetchSink& on_fetch) {
  auto reply = client_.run(command, [&](Response&& r) -> Result<void> {
    if (auto* f = std::get_if<FetchResponse>(&r)) return on_fetch(std::move(*f));
    return {};
  });
  if (!reply) return fail(reply.error());
  return {};
}

Result<std::vector<FetchResponse>> ImapSession::fetch_command(std::string_view command) {
  auto reply = client_.run(command);
  if (!reply) return fail(reply.error());
  std::vector<FetchResponse> out;
  out.reserve(reply->data.size());
  for (auto& r : reply->data) {
    if (auto* f = std::get_if<FetchResponse>(&r)) out.push_back(std::move(*f));
  }
  return out;
}

Result<std::vector<FetchResponse>> ImapSession::fetch(std::string_view set, std::string_view items) {
  return fetch_command(fmt::format("FETCH {} {}", set, items));
}

Result<std::vector<FetchResponse>> ImapSession::uid_fetch(std::string_view set,
                                                          std::string_view items) {
  return fetch_command(fmt::format("UID FETCH {} {}", set, items));
}

Result<void> ImapSession::fetch_each(std::string_view set, std::string_view items, const FetchSink& on_fetch) {
  return fetch_each_command(fmt::format("FETCH {} {}", set, items), on_fetch);
}

Result<void> ImapSession::uid_fetch_each(std::string_view set, std::string_view items,
                                         const FetchSink& on_fetch) {
  return fetch_each_command(fmt::format("UID FETCH {} {}", set, items), on_fetch);
}

Result<std::vector<std::uint32_t>> ImapSession::uid_search(std::string_view criteria) {
  auto reply = client_.run(fmt::format("UID SEARCH {}", criteria));
  if (!reply) return fail(reply.error());
  std::vector<std::uint32_t> out;
  for (auto& r : reply->data) {
    if (auto* s = std::get_if<SearchResponse>(&r)) {
      out.insert(out.end(), s->numbers.begin(), s->numbers.end());
    }
  }
  return out;
}

Result<std::vector<Response>> ImapSession::noop() {
  auto reply = client_.run("NOOP");
  if (!reply) return fail(reply.error());
  return std::move(reply->data);
}

Result<void> ImapSession::command(std::string_view command) {
  auto reply = client_.run(command);
  if (!reply) return fail(reply.error());
  return {};
}

Result<void> ImapSession::idle_start() {
  auto tag = client_.start_continued("IDLE");
  if (!tag) return fail(tag.error());
  idle_tag_ = std::move(*tag);
  return {};
}

Result<net::LineRead> ImapSession::idle_read_line() {
  return client_.stream().read_line(client_.limits().max_line);
}

void ImapSession::idle_done() {
  if (!client_.send_line("DONE")) return;
  (void)client_.finish(idle_tag_);
}

void ImapSession::logout() {
  (void)client_.run("LOGOUT");
  client_.stream().stream().close();
}

bool capability_listed(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& have) { return same_ascii_text(have, name); });
}

Result<bool> has_capability(ImapSession& session, std::string_view name) {
  auto names = session.capabilities();
  if (!names) return fail(names.error());
  return capability_listed(*names, name);
}

}  // namespace tolvard
