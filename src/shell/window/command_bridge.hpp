#pragma once
// The page's command call, notifications and events over WebKit's script
// message handler with replies. Messages arrive only from the bridge world
// of the top frame; one whose page is not the app's own is refused.
#include <functional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "json/json_value.hpp"
#include "result.hpp"

namespace tolvard::shell {

// Settles one page call: a compact JSON text, or the error text the page's
// promise rejects with. May be called from any thread, exactly once.
using CommandReply = std::function<void(Result<std::string>)>;

// Hands a command and its arguments (moved on, not copied: they may hold a
// password) to the application; false when no command has that name.
using CommandDispatch = std::function<bool(const std::string& name, JsonValue args, CommandReply reply)>;

// Registers the handler and the two bridge scripts on the view's content
// manager. `dispatch` stays valid as long as the view.
void install_command_bridge(WebKitWebView* view, CommandDispatch dispatch);

// Sends `event` with its JSON payload to the page's listeners. Main thread only.
void emit_page_event(WebKitWebView* view, std::string_view event, std::string_view payload_json);

}  // namespace tolvard::shell
