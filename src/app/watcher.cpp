#include "watcher.hpp"

#include <algorithm>
#include <thread>

#include "imap/imap_session.hpp"
#include "imap/same_ascii_text.hpp"
#include "future_steps.hpp"
#include "json/json_writer.hpp"
#include "net/io_limits.hpp"
#include "password_entry.hpp"

namespace tolvard {
namespace {

// When a watcher ends for good on a failed password read, it takes its own
// entry out of the registry (if the entry still holds its flag). Otherwise
// the account would count as watched until a restart, and re-adding it —
// what a user does after unlocking the keyring — would start no watcher.
void forget_self(const WatcherContext& context) {
  auto watchers = context.watchers.lock();
  if (!watchers) return;
  std::lock_guard guard(watchers->lock);
  auto found = watchers->by_account.find(context.account.id);
  if (found != watchers->by_account.end() && found->second == context.stop) watchers->by_account.erase(found);
}

bool stopped(const WatcherContext& context) { return context.stop->load(); }

// The waits after a failure; true when the stop flag ended them.
bool back_off(const WatcherContext& context) {
  for (int i = 0; i < context.timings.backoff_steps; ++i) {
    if (stopped(context)) return true;
    std::this_thread::sleep_for(context.timings.backoff_step);
  }
  return false;
}

enum class WaitEnd { Change, TimedOut, Failed };

// Reads IDLE lines until one that is not the keep-alive line, the time-out,
// or a failure.
WaitEnd wait_in_idle(ImapSession& session, std::chrono::milliseconds timeout) {
  net::NetStream& stream = session.stream();
  stream.set_timeout(timeout);
  WaitEnd end = WaitEnd::Change;
  for (;;) {
    Result<net::LineRead> line = session.idle_read_line();
    if (!line) {
      end = stream.timed_out() ? WaitEnd::TimedOut : WaitEnd::Failed;
      break;
    }
    if (line->kind == net::LineRead::Eof) {
      end = WaitEnd::Failed;
      break;
    }
    if (line->kind == net::LineRead::Line && is_keep_alive_line(line->text)) continue;
    break;
  }
  stream.set_timeout(net::kIoTimeout);
  return end;
}

void emit_new_mail(const WatcherContext& context) {
  std::string payload;
  write_json_string(payload, context.account.id);
  try {
    if (context.emit) context.emit("new-mail", payload);
  } catch (...) {
    // A host that cannot take the event loses it; the watcher goes on.
  }
}

// One connection's IDLE cycles; true when the watcher is to end (stopped),
// false after a failure (back off and reconnect).
bool idle_cycles(const WatcherContext& context, ImapSession& session) {
  for (;;) {
    if (stopped(context)) {
      session.logout();
      return true;
    }
    if (!session.idle_start()) return false;  // IDLE refused: the server is not idling, no DONE
    WaitEnd end = wait_in_idle(session, context.timings.idle_timeout);
    session.idle_done();
    if (end == WaitEnd::Failed) return false;
    if (stopped(context)) {
      session.logout();
      return true;
    }
    emit_new_mail(context);
  }
}

// Waits one poll interval in short steps; true when the stop flag ended it.
bool wait_to_poll(const WatcherContext& context) {
  using namespace std::chrono;
  auto left = context.timings.poll_interval;
  while (left > milliseconds(0)) {
    if (stopped(context)) return true;
    auto step = std::min(left, milliseconds(1000));
    std::this_thread::sleep_for(step);
    left -= step;
  }
  return stopped(context);
}

// A server without IDLE is asked with NOOP every poll interval; new-mail
// when the message count grew (EXPUNGE lowers it, so one message deleted
// and one arrived still counts). Same ending rules as the IDLE cycles.
bool poll_cycles(const WatcherContext& context, ImapSession& session, std::uint32_t count) {
  for (;;) {
    if (wait_to_poll(context)) {
      session.logout();
      return true;
    }
    auto reply = session.noop();
    if (!reply) return false;
    bool grew = false;
    for (const auto& r : *reply) {
      auto* c = std::get_if<imap::CountResponse>(&r);
      if (!c) continue;
      if (c->kind == imap::CountResponse::Expunge && count > 0) --count;
      if (c->kind == imap::CountResponse::Exists) {
        grew = grew || c->number > count;
        count = c->number;
      }
    }
    if (grew) emit_new_mail(context);
  }
}

// IDLE when the server offers it, else polling; a capability list that
// cannot be read is a failure like any other.
bool watch_inbox(const WatcherContext& context, ImapSession& session) {
  auto count = session.select("INBOX");
  if (!count) return false;
  auto idle = has_capability(session, "IDLE");
  if (!idle) return false;
  return *idle ? idle_cycles(context, session) : poll_cycles(context, session, *count);
}

}  // namespace

bool is_keep_alive_line(std::string_view line) { return imap::same_ascii_text(line, "* ok still here"); }

void watch_account(WatcherContext context) {
  while (!stopped(context)) {
    Result<SecretString> password = read_password(context.account.address);
    if (!password) {
      forget_self(context);
      return;
    }
    {
      Result<ImapSession> session = with_password(
          *password, [&](const std::string& text) { return connect_imap(context.account, text); });
      password = SecretString();
      if (session && watch_inbox(context, *session)) return;
      // Any failure: the session (if any) closes here without LOGOUT and
      // the error text is dropped.
    }
    if (back_off(context)) return;
  }
}

void start_watcher(const std::shared_ptr<Watchers>& watchers, const EventSink& emit, WatchTimings timings,
                   AccountConfig account) {
  std::lock_guard guard(watchers->lock);
  auto found = watchers->by_account.find(account.id);
  if (found != watchers->by_account.end() && !found->second->load()) return;  // already watched
  StopFlag stop = std::make_shared<std::atomic<bool>>(false);
  std::string id = account.id;
  watchers->by_account[id] = stop;
  WatcherContext context{emit, std::move(account), stop, watchers, timings};
  try {
    std::thread([context = std::move(context)]() mutable {
      WatcherContext mine = context;
      try {
        watch_account(std::move(context));
      } catch (...) {
        // Nothing may end the process from a watcher; this one ends and
        // leaves the account free to be watched again.
        forget_self(mine);
      }
    }).detach();
  } catch (...) {
    // No thread: leave no entry behind, so a later start can try again.
    watchers->by_account.erase(id);
  }
}

void start_watcher(App& app, AccountConfig account) {
  start_watcher(app.watchers, app.emit, app.timings, std::move(account));
}

}  // namespace tolvard
