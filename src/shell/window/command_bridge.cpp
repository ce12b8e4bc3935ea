/*
 * Receives the page's calls, routes them and settles their promises. on_script_message checks the
 * page and the message type, handle_message parses the text and picks the notification branch or
 * the application's dispatch, and both answer through the CommandReply made by reply_on_main_loop.
 * That reply may come during the call or long after it, so what it needs is kept in a
 * PendingReply. Events travel the other way, through emit_page_event, as a script run in the
 * bridge world.
 */
#include "command_bridge.hpp"

#include <fmt/format.h>

#include <memory>

#include "bridge_scripts.hpp"
#include "desktop_notifier.hpp"
#include "json/json_text_reader.hpp"
#include "navigation_policy.hpp"
#include "wipe_text.hpp"

namespace tolvard::shell {
namespace {

// Owned by the signal connection made in install_command_bridge and deleted with it. The view is
// borrowed, not referenced.
struct BridgeState {
  WebKitWebView* view;
  CommandDispatch dispatch;
};

// One page call waiting for its reply; owns a reference to WebKit's reply.
struct PendingReply {
  // Takes references of its own, since the answer may come after the signal handler has returned.
  // The context is needed then to create the JavaScript string.
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  // A copy would drop both references a second time.
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  Result<std::string> result = std::string();

  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

// Hands the result over as a JavaScript string holding JSON; the page's script does the parsing.
// Runs on the main loop only.
void settle(PendingReply& p) {
  if (p.result) {
    JSCValue* value = jsc_value_new_string(p.context, p.result->c_str());
    webkit_script_message_reply_return_value(p.reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(p.reply, p.result.error().c_str());
  }
}

// Promises settle on the main loop, whichever thread produced the result.
CommandReply reply_on_main_loop(WebKitScriptMessageReply* reply, JSCValue* message) {
  // A std::function must be copyable and a unique_ptr is not, hence the shared_ptr around it. All
  // copies of the reply share the one slot, so the first call empties it for every copy.
  auto shared = std::make_shared<std::unique_ptr<PendingReply>>(
      new PendingReply(reply, jsc_value_get_context(message)));
  return [shared](Result<std::string> result) {
    if (!*shared) return;  // a second reply is dropped
    PendingReply* p = shared->release();
    p->result = std::move(result);
    // The null context is the main loop's. Called on the thread that runs it, this settles before
    // returning; from another thread it is queued. The last argument deletes the PendingReply
    // after settling.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          settle(*static_cast<PendingReply*>(data));
          return G_SOURCE_REMOVE;
        },
        p, [](gpointer data) { delete static_cast<PendingReply*>(data); });
  };
}

// The result points into the object and is good only until that object changes or goes away. A
// missing key and a value that is not an object both give null.
const JsonValue* member(const JsonValue& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A missing or non-text member reads as empty, so a message without a kind ends up in the
// unknown-message error of handle_message.
std::string text_member(const JsonValue& object, const char* key) {
  const JsonValue* v = member(object, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

void handle_notification(const JsonValue& message, const CommandReply& reply) {
  std::string op = text_member(message, "op");
  if (op == "permission" || op == "request") {
    // The desktop shows notifications of its own programs without asking;
    // the app's page is the only page the view ever holds.
    reply(std::string("\"granted\""));
  } else if (op == "show") {
    show_desktop_notification(text_member(message, "title"), text_member(message, "body"));
    // Replies are JSON texts, so this resolves the promise to null. It says that the request was
    // taken, not that a notification appeared.
    reply(std::string("null"));
  } else {
    reply(fail(fmt::format("unknown notification operation {}", op)));
  }
}

// Expects text such as {"id":7,"message":{"kind":"invoke","command":"c","args":{}}}. The id is not
// read here; the bridge world puts it back on the reply.
void handle_message(BridgeState& state, const std::string& text, const CommandReply& reply) {
  Result<JsonValue> parsed = json::parse_json(text);
  if (!parsed) return reply(fail(parsed.error()));
  const JsonValue* message = member(*parsed, "message");
  if (!message) return reply(fail("missing message"));
  std::string kind = text_member(*message, "kind");
  if (kind == "notification") return handle_notification(*message, reply);
  if (kind != "invoke") return reply(fail(fmt::format("unknown bridge message {}", kind)));
  std::string command = text_member(*message, "command");
  // A call without args reaches the command as an empty object.
  JsonValue args = JsonValue::object();
  JsonValue& invoke = (*parsed)["message"];  // an object: its kind was read
  // Moved out of the parsed tree, so the arguments are not duplicated on their way to the command.
  if (auto it = invoke.find("args"); it != invoke.end()) args = std::move(*it);
  // dispatch gets a copy of the reply, so this one can still report an unknown command.
  if (!state.dispatch(command, std::move(args), reply))
    reply(fail(fmt::format("Command {} not found", command)));
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto& state = *static_cast<BridgeState*>(data);
  // Checked for each message, because the view's address can change after the scripts were
  // injected.
  const char* uri = webkit_web_view_get_uri(state.view);
  if (!uri || !is_app_page_uri(uri)) {
    webkit_script_message_reply_return_error_message(reply, "the command bridge serves only the app's own page");
    return TRUE;
  }
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "the bridge message is not text");
    return TRUE;
  }
  // The text may carry a password (add_account): no copy outlives the call.
  char* text = jsc_value_to_string(value);
  std::string message(text);
  // Unlike a plain memset before a free, explicit_bzero is not optimised away.
  explicit_bzero(text, message.size());
  g_free(text);
  handle_message(state, message, reply_on_main_loop(reply, value));
  // Has to wait until handle_message has returned, as the parser reads this buffer.
  wipe_text(message);
  return TRUE;
}

// A null world means the page's own. Injection at document start puts the bridge in place before
// the page's scripts run, and the allow list keeps it out of other addresses.
void add_script(WebKitUserContentManager* manager, const char* source, const char* world) {
  const char* allow[] = {"app://main/*", nullptr};
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

void install_command_bridge(WebKitWebView* view, CommandDispatch dispatch) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  auto* state = new BridgeState{view, std::move(dispatch)};
  // The part after the colons must equal the registered handler name, or the signal never reaches
  // on_script_message.
  std::string signal = fmt::format("script-message-with-reply-received::{}", bridge_handler_name);
  g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_script_message), state,
                        [](gpointer p, GClosure*) { delete static_cast<BridgeState*>(p); }, GConnectFlags(0));
  // Registered after the signal is connected, so no message can arrive unheard.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_handler_name,
                                                                          bridge_world_name);
  add_script(manager, page_world_bridge_script, nullptr);
  add_script(manager, bridge_world_script, bridge_world_name);
}

void emit_page_event(WebKitWebView* view, std::string_view event, std::string_view payload_json) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !is_app_page_uri(uri)) return;
  std::string script = event_dispatch_script(event, payload_json);
  // The script runs in the bridge world, but both worlds share one document, so the page's
  // listener gets the event. No callback is passed: the outcome is not looked at.
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), bridge_world_name,
                                      nullptr, nullptr, nullptr, nullptr);
}

}  // namespace tolvard::shell
