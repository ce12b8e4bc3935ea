/*
 * Looks a command up by name in a constant table and runs it so that its Result reaches `reply`. A
 * synchronous entry is called and answered in place; an asynchronous one yields a suspended
 * future, which is given the reply and spawned on the runtime. An unknown name is answered with an
 * error text.
 */
#include <fmt/format.h>

#include <array>
#include <utility>

#include "app.hpp"
#include "commands.hpp"
#include "join_failure.hpp"

namespace tolvard {
namespace {

using SyncCommand = Result<std::string> (*)(App&, const CommandArgs&);
using AsyncCommand = CommandFuture (*)(App&, CommandArgs);

// Exactly one of the two pointers is set; dispatch_command tests only `sync` and calls `async`
// without a check when that is null.
struct CommandEntry {
  std::string_view name;
  SyncCommand sync;
  AsyncCommand async;
};

// Names are matched exactly, case included.
constexpr std::array<CommandEntry, 14> kCommands = {{
    {"list_accounts", list_accounts_command, nullptr},
    {"remove_account", nullptr, remove_account_future},
    {"cached_folder", cached_folder_command, nullptr},
    {"search_mails", search_mails_command, nullptr},
    {"set_close_to_tray", set_close_to_tray_command, nullptr},
    {"add_account", nullptr, add_account_future},
    {"fetch_folder", nullptr, fetch_folder_future},
    {"set_flag", nullptr, set_flag_future},
    {"delete_mail", nullptr, delete_mail_future},
    {"download_attachment", nullptr, download_attachment_future},
    {"send_mail", nullptr, send_mail_future},
    {"save_draft", nullptr, save_draft_future},
    {"discard_draft", nullptr, discard_draft_future},
    {"open_draft", nullptr, open_draft_future},
}};

}  // namespace

bool dispatch_command(App& app, std::string_view name, CommandArgs args, Reply reply) {
  const CommandEntry* entry = nullptr;
  for (const CommandEntry& e : kCommands) {
    if (e.name == name) entry = &e;
  }
  if (!entry) {
    reply(fail(fmt::format("Command {} not found", name)));
    return false;
  }
  // The panic net of the synchronous commands, and of creating a future:
  // the request is answered whatever is thrown.
  bool handed_on = false;
  try {
    if (entry->sync) {
      Result<std::string> result = entry->sync(app, args);
      // Set before the call, so that a reply that throws ends in the catch below without being
      // called a second time.
      handed_on = true;
      reply(std::move(result));
    } else {
      CommandFuture future = entry->async(app, std::move(args));
      handed_on = true;  // from here the future answers, even if it is dropped
      spawn_future(app.runtime, std::move(future), std::move(reply));
    }
  } catch (...) {
    if (!handed_on) reply(fail(panic_text(app.runtime.next_task_id(), std::current_exception())));
  }
  // True says that the name was known, even when the command failed.
  return true;
}

}  // namespace tolvard
