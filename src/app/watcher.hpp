#pragma once
// One IMAP IDLE watcher per account: a detached thread that keeps a session
// on the inbox and emits "new-mail" (payload: the account id as a JSON
// string) after every IDLE wait that ends cleanly — a server line other than
// the keep-alive line, or the IDLE time-out. On a server that does not offer
// IDLE it sends NOOP every poll interval instead and emits when the inbox's
// message count grew. After a failure it drops the session, waits
// backoff_steps × backoff_step (checking its stop flag before each wait) and
// reconnects. remove_account sets the flag; it is read at the
// top of each pass, before each IDLE, after each clean wait and before each
// back-off wait.
#include <memory>
#include <string_view>

#include "app.hpp"
#include "records.hpp"
#include "watchers.hpp"

namespace tolvard {

struct WatcherContext {
  EventSink emit;
  AccountConfig account;
  StopFlag stop;
  // The registry, for the one case where a watcher removes its own entry.
  std::weak_ptr<Watchers> watchers;
  WatchTimings timings;
};

// Registers a new clear flag under the account's id (replacing a stopped
// entry) and spawns the thread, all under the Watchers lock; a running
// watcher (an entry whose flag is clear) is left as it is.
void start_watcher(const std::shared_ptr<Watchers>& watchers, const EventSink& emit, WatchTimings timings,
                   AccountConfig account);

// The thread's body; returns when the watcher ends.
void watch_account(WatcherContext context);

// "* OK Still here" in any letter case, nothing else on the line.
bool is_keep_alive_line(std::string_view line);

}  // namespace tolvard
