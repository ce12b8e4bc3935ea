/*
 * Runs the client under WebKitWebDriver and turns method calls into HTTP requests with JSON bodies
 * on a local port. The constructor starts the driver, waits for its status reply and opens a
 * session, whose id is part of the path of later requests. The page methods build a path and a
 * body and hand them to command(), which throws unless the reply is a 200 with valid JSON.
 * wait_element and click_on poll on top of execute and click. end() deletes the session and waits
 * for the client to leave the bus; the destructor calls it too.
 */
#include "webdriver_session.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <stdexcept>
#include <thread>

#include "http_client.hpp"
#include "json/json_text_reader.hpp"
#include "json/json_writer.hpp"

namespace tolvard::testkit {
namespace {
constexpr const char* element_key = "element-6066-11e4-a52e-4f735466cecf";

lab::HttpResponse http(int port, const std::string& method, const std::string& path, std::string body = "") {
  lab::HttpRequest r;
  r.method = method;
  r.target = path;
  if (method == "POST") r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
  r.body = std::move(body);
  return lab::http_request(static_cast<std::uint16_t>(port), r);
}
}  // namespace

std::string client_binary() { return TOLVARD_MAIL_BIN; }
std::string tests_dir() { return TOLVARD_SHELL_TESTS_DIR; }

// Asks the bus daemon itself, so the question does not start or disturb the client. A missing bus
// or a failed call also counts as "not there".
bool client_on_bus() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", "com.tolvard.mail"), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

WebDriverSession::WebDriverSession(const std::map<std::string, std::string>& env, const std::string& status_file) {
  std::map<std::string, std::string> driver_env = env;
  driver_env["TOLVARD_MAIL_BIN"] = client_binary();
  driver_env["TOLVARD_STATUS_FILE"] = status_file;
  // A driver that gives no 200 for /status within 10 seconds is replaced by a new one on a new
  // port, five tries at most. An error reply to the session request is not retried: command()
  // throws out of the constructor.
  for (int attempt = 0; attempt < 5 && session_.empty(); ++attempt) {
    port_ = free_port();
    driver_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/WebKitWebDriver", "--port=" + std::to_string(port_)},
        test_root() + "/webdriver.log", driver_env);
    if (!eventually([&] { return http(port_, "GET", "/status").status == 200; }, std::chrono::seconds(10)))
      continue;
    JsonValue caps = {{"capabilities",
                       {{"alwaysMatch",
                         {{"webkitgtk:browserOptions",
                           {{"binary", tests_dir() + "/client-wrapper.sh"}, {"args", JsonValue::array({"--automation"})}}}}}}}};
    JsonValue reply = command("POST", "/session", caps);
    session_ = reply.at("sessionId").get<std::string>();
  }
  if (session_.empty()) throw std::runtime_error("WebKitWebDriver did not start a session");
  // Milliseconds: a script may take 30 s before execute_async fails, and the implicit 10 s let
  // find() wait for an element that is not there yet.
  command("POST", "/session/" + session_ + "/timeouts", {{"script", 30000}, {"implicit", 10000}});
}

WebDriverSession::~WebDriverSession() {
  try {
    // An exception that left a destructor would end the whole test program, so a driver that is
    // already gone is ignored here.
    end();
  } catch (...) {
  }
}

// WebDriver wraps its results as {"value": ...}, and callers get the inner part. The body is sent
// for POST alone, which is why GET callers pass nullptr. The exception text carries the reply
// body, where the driver explains its error.
JsonValue WebDriverSession::command(const std::string& method, const std::string& path, const JsonValue& body) {
  lab::HttpResponse reply = http(port_, method, path, method == "POST" ? to_json_text(body) : "");
  Result<JsonValue> parsed = json::parse_json(reply.body);
  if (reply.status != 200 || !parsed)
    throw std::runtime_error(method + " " + path + " -> " + std::to_string(reply.status) + " " + reply.body);
  return parsed->contains("value") ? (*parsed)["value"] : *parsed;
}

JsonValue WebDriverSession::execute(const std::string& script, const JsonValue& args) {
  return command("POST", "/session/" + session_ + "/execute/sync", {{"script", script}, {"args", args}});
}

JsonValue WebDriverSession::execute_async(const std::string& script, const JsonValue& args) {
  return command("POST", "/session/" + session_ + "/execute/async", {{"script", script}, {"args", args}});
}

JsonValue WebDriverSession::await_promise(const std::string& expression) {
  // Evaluating the expression inside then() turns a synchronous throw into a rejection as well, so
  // both come back as {ok: false, error}. An undefined value becomes null because JSON would drop
  // the key: a promise that resolves with nothing gives {ok: true, value: null}.
  return execute_async("const done = arguments[arguments.length - 1];"
                       "Promise.resolve().then(() => " + expression + ")"
                       ".then((value) => done({ok: true, value: value === undefined ? null : value}),"
                       " (error) => done({ok: false, error: typeof error === 'string' ? error : String(error)}));");
}

std::string WebDriverSession::url() {
  return command("GET", "/session/" + session_ + "/url", nullptr).get<std::string>();
}

std::string WebDriverSession::screenshot_png() {
  std::string b64 = command("GET", "/session/" + session_ + "/screenshot", nullptr).get<std::string>();
  gsize len = 0;
  guchar* data = g_base64_decode(b64.c_str(), &len);
  // Built with the decoded length, since a PNG holds zero bytes that would cut a C string short.
  std::string png(reinterpret_cast<char*>(data), len);
  g_free(data);
  return png;
}

std::string WebDriverSession::find(const std::string& css) {
  JsonValue v = command("POST", "/session/" + session_ + "/element", {{"using", "css selector"}, {"value", css}});
  return v.at(element_key).get<std::string>();
}

void WebDriverSession::click(const std::string& element) {
  command("POST", "/session/" + session_ + "/element/" + element + "/click", JsonValue::object());
}

void WebDriverSession::send_keys(const std::string& element, const std::string& text) {
  command("POST", "/session/" + session_ + "/element/" + element + "/value", {{"text", text}});
}

void WebDriverSession::click_on(const std::string& expression, std::chrono::milliseconds limit) {
  std::string last_error;
  bool clicked = eventually(
      [&] {
        try {
          // The element is looked up again on each try: a page that redraws between two tries
          // makes an old reference stale.
          click(wait_element(expression, limit));
          return true;
        } catch (const std::exception& e) {
          last_error = e.what();
          return false;
        }
      },
      limit);
  if (!clicked) throw std::runtime_error("cannot click " + expression + ": " + last_error);
}

void WebDriverSession::clear(const std::string& element) {
  command("POST", "/session/" + session_ + "/element/" + element + "/clear", JsonValue::object());
}

std::string WebDriverSession::wait_element(const std::string& expression, std::chrono::milliseconds limit) {
  std::string found;
  eventually(
      [&] {
        // The "|| null" makes undefined or false a plain null. Anything but an element reference
        // lacks the key, leaves found empty and keeps the poll going.
        JsonValue v = execute("return (" + expression + ") || null;");
        if (v.is_object() && v.contains(element_key)) found = v[element_key].get<std::string>();
        return !found.empty();
      },
      limit);
  if (found.empty()) throw std::runtime_error("no element for " + expression);
  return found;
}

void WebDriverSession::enter_frame(const std::string& element) {
  command("POST", "/session/" + session_ + "/frame", {{"id", {{element_key, element}}}});
}

void WebDriverSession::leave_frame() {
  command("POST", "/session/" + session_ + "/frame/parent", JsonValue::object());
}

void WebDriverSession::wait_for_page() {
  bool ok = eventually(
      [&] {
        // A document can be complete before the page has drawn anything, so #root must also have a
        // child; a page without #root passes that part. The address check keeps an initial blank
        // document from counting as loaded.
        JsonValue v = execute("return document.readyState === 'complete' && !!window.__TOLVARD_BRIDGE__ && "
                              "location.href.startsWith('app://main/') && "
                              "(!document.getElementById('root') || document.getElementById('root').childElementCount > 0);");
        return v.is_boolean() && v.get<bool>();
      },
      std::chrono::seconds(20));
  if (!ok) throw std::runtime_error("the page did not load");
}

void WebDriverSession::end() {
  if (session_.empty()) return;
  // The id is moved out before the request, so a second end(), such as the destructor's, returns
  // at once even when the DELETE throws.
  std::string id = session_;
  session_.clear();
  http(port_, "DELETE", "/session/" + id);
  eventually([] { return !client_on_bus(); }, std::chrono::seconds(10));
}

}  // namespace tolvard::testkit
