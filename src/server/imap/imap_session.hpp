#pragma once
// An authenticated IMAP session: one connection owned by one operation on
// one thread. Dropping it closes the connection without LOGOUT; logout()
// is the normal end.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imap/imap_client.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

// What SELECT reports of a mailbox.
struct SelectedMailbox {
  std::uint32_t exists = 0;                  // the message count of its EXISTS reply
  std::optional<std::uint32_t> uidvalidity;  // none when the server sent no usable one
};

class ImapSession {
 public:
  explicit ImapSession(imap::ImapClient client) : client_(std::move(client)) {}

  imap::ImapClient& client() { return client_; }

  // SELECT with the quoted mailbox; the message count of its EXISTS reply.
  Result<std::uint32_t> select(std::string_view mailbox);
  Result<SelectedMailbox> select_mailbox(std::string_view mailbox);
  // LIST "" * in the server's order; with special_use, LIST "" * RETURN
  // (SPECIAL-USE) for the attributes RFC 6154 promises only on request.
  Result<std::vector<imap::ListResponse>> list_all(bool special_use = false);
  // NAMESPACE: the personal namespaces.
  Result<std::vector<imap::NamespaceResponse::Namespace>> personal_namespaces();
  // The capability atoms of the untagged CAPABILITY replies.
  Result<std::vector<std::string>> capabilities();
  // "FETCH {set} {items}" / "UID FETCH {set} {items}": the FETCH responses.
  Result<std::vector<imap::FetchResponse>> fetch(std::string_view set, std::string_view items);
  Result<std::vector<imap::FetchResponse>> uid_fetch(std::string_view set, std::string_view items);
  // The same, handing each FETCH response to `on_fetch` as soon as it has
  // arrived whole (its literals included), while later ones still arrive.
  // An error from on_fetch ends the command with its text.
  using FetchSink = std::function<Result<void>(imap::FetchResponse&&)>;
  Result<void> fetch_each(std::string_view set, std::string_view items, const FetchSink& on_fetch);
  Result<void> uid_fetch_each(std::string_view set, std::string_view items, const FetchSink& on_fetch);
  // "UID SEARCH {criteria}": the numbers of the SEARCH responses.
  Result<std::vector<std::uint32_t>> uid_search(std::string_view criteria);
  // NOOP: the untagged responses it brought (EXISTS, EXPUNGE, ...).
  Result<std::vector<imap::Response>> noop();
  // Any command whose data is not used (STORE, COPY, MOVE, EXPUNGE, ...).
  Result<void> command(std::string_view command);

  // IDLE for a watcher: idle_start() sends IDLE and waits for the server's
  // continuation; idle_read_line() reads one raw line (the caller sets the
  // stream's time-out around the wait); idle_done() sends DONE and reads up
  // to IDLE's completion, ignoring what comes.
  Result<void> idle_start();
  Result<net::LineRead> idle_read_line();
  void idle_done();
  net::NetStream& stream() { return client_.stream().stream(); }

  // LOGOUT as a tagged command, its reply and any failure ignored; then
  // the connection is closed.
  void logout();

 private:
  Result<std::vector<imap::FetchResponse>> fetch_command(std::string_view command);
  Result<void> fetch_each_command(std::string_view command, const FetchSink& on_fetch);

  imap::ImapClient client_;
  std::string idle_tag_;
};

inline void logout(ImapSession& session) { session.logout(); }

// TLS connection to imap_host:imap_port, greeting, LOGIN with the account's
// address and the password; identifies the client with ID when offered.
// The handshake and the greeting have the total time of a command; the
// limits hold for every command of the session.
Result<ImapSession> connect_imap(const AccountConfig& account, const std::string& password,
                                 const imap::CommandLimits& limits = {});

// Whether the capability atoms hold `name`, compared without regard to
// ASCII case (RFC 3501 §9).
bool capability_listed(const std::vector<std::string>& names, std::string_view name);

// Asks the server (CAPABILITY, every call). An error when the list could
// not be read: nothing may then be concluded from a capability's absence.
Result<bool> has_capability(ImapSession& session, std::string_view name);

}  // namespace tolvard
