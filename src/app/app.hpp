#pragma once
// The application core as the hosts (the window, the headless HTTP host)
// see it. A host:
//
//   1. calls setup_app() once with its event sink; on failure it prints
//      fatal_setup_text(error) to stderr and exits with status 101;
//   2. hands every command request of its page to dispatch_command(), which
//      answers through the reply exactly once — before returning for the
//      synchronous commands, later and on another thread for the others;
//   3. forwards what the sink receives (event "new-mail", payload the
//      account id as a JSON string; called on watcher threads) to its page;
//   4. reads app.close_to_tray when its window is closed.
//
// Arguments are the parsed JSON argument object (CommandArgs(value)), or
// CommandArgs::bytes() for a request that carried raw bytes. Destroying the
// App waits for server bodies still running; watcher threads keep only
// copies of the sink (which must stay callable) and end with the process.
//
// The App holds the three managed states (Store, Watchers, CloseToTray) and
// the runtime of the command futures; nothing of the core is global.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app_data_folder.hpp"
#include "command_args.hpp"
#include "reply.hpp"
#include "result.hpp"
#include "runtime.hpp"
#include "watchers.hpp"

namespace tolvard {

class Store;

// Called from any thread; must not block for long.
using EventSink = std::function<void(std::string_view name, std::string_view json_payload)>;

// On at start; set by set_close_to_tray, read by the window's close handler.
struct CloseToTray {
  std::atomic<bool> on{true};
};

// The watchers' durations; tests shorten them.
struct WatchTimings {
  std::chrono::milliseconds idle_timeout{25 * 60 * 1000};  // one IDLE wait at most
  std::chrono::milliseconds backoff_step{1000};              // one of the waits after a failure
  int backoff_steps = 30;
  std::chrono::milliseconds poll_interval{60 * 1000};       // between NOOPs on a server without IDLE
};

struct App {
  App(AppDataFolder data_folder, Runtime::Options runtime_options);
  ~App();
  AppDataFolder data_folder;  // where accounts.json and cache.db live
  std::unique_ptr<Store> store;
  std::shared_ptr<Watchers> watchers = std::make_shared<Watchers>();
  CloseToTray close_to_tray;
  EventSink emit;
  WatchTimings timings;
  // Last, so that it is stopped first and its futures still find the rest.
  Runtime runtime;
};

// Starts the account's watcher unless one runs for its id (see watcher.hpp).
void start_watcher(App& app, AccountConfig account);

struct SetupOptions {
  // The user's data folder; empty: the environment's ($XDG_DATA_HOME, ...).
  std::filesystem::path user_data_dir;
  EventSink emit;
  WatchTimings timings;
  Runtime::Options runtime;
};

// Creates the data folder, opens cache.db with its schema and starts one
// watcher per stored account (file order). The error is the set-up text.
Result<std::unique_ptr<App>> setup_app(SetupOptions options);

// "Failed to setup app: error encountered during setup hook: {}"
std::string fatal_setup_text(std::string_view error);

// Routes one request; true when `name` is a command. An unknown name is
// answered "Command {name} not found".
bool dispatch_command(App& app, std::string_view name, CommandArgs args, Reply reply);

}  // namespace tolvard
