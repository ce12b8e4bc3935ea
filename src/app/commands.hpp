/*
 * Declares each command in one of two shapes, which the dispatcher's table keeps apart by function
 * pointer type: plain functions that return a Result, and coroutines that return a CommandFuture
 * still suspended at its start.
 */
#pragma once
// The fourteen commands. The synchronous ones answer before returning; the
// asynchronous ones are futures that the dispatcher spawns.
#include "app.hpp"
#include "command_args.hpp"
#include "command_future.hpp"

namespace tolvard {

Result<std::string> list_accounts_command(App& app, const CommandArgs& args);
Result<std::string> cached_folder_command(App& app, const CommandArgs& args);
Result<std::string> search_mails_command(App& app, const CommandArgs& args);
Result<std::string> set_close_to_tray_command(App& app, const CommandArgs& args);

// The arguments are taken by value, so they move into the coroutine frame and outlive the
// dispatcher's call; `app` is a reference and must outlive the future.
CommandFuture add_account_future(App& app, CommandArgs args);
CommandFuture remove_account_future(App& app, CommandArgs args);
CommandFuture fetch_folder_future(App& app, CommandArgs args);
CommandFuture set_flag_future(App& app, CommandArgs args);
CommandFuture delete_mail_future(App& app, CommandArgs args);
CommandFuture download_attachment_future(App& app, CommandArgs args);
CommandFuture send_mail_future(App& app, CommandArgs args);
CommandFuture save_draft_future(App& app, CommandArgs args);
CommandFuture discard_draft_future(App& app, CommandArgs args);
CommandFuture open_draft_future(App& app, CommandArgs args);

}  // namespace tolvard
