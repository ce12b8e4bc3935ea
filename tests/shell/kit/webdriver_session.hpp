#pragma once
// Drives the real client window through WebKitWebDriver: the driver starts
// the client (with its automation flag) and speaks WebDriver to its view.
#include <map>
#include <memory>
#include <string>

#include "child_process.hpp"
#include "json/json_value.hpp"

namespace tolvard::testkit {

class WebDriverSession {
 public:
  // `env` reaches the client through the driver. The client's exit status is
  // written to `status_file` (see client-wrapper.sh).
  WebDriverSession(const std::map<std::string, std::string>& env, const std::string& status_file);
  ~WebDriverSession();
  WebDriverSession(const WebDriverSession&) = delete;
  WebDriverSession& operator=(const WebDriverSession&) = delete;

  JsonValue execute(const std::string& script, const JsonValue& args = JsonValue::array());
  // `script` ends by calling arguments[arguments.length - 1] with its result.
  JsonValue execute_async(const std::string& script, const JsonValue& args = JsonValue::array());
  // Awaits a promise expression in the page and gives {ok, value} or {ok:false, error}.
  JsonValue await_promise(const std::string& expression);
  std::string url();
  std::string screenshot_png();
  std::string find(const std::string& css);  // element reference
  void click(const std::string& element);
  void send_keys(const std::string& element, const std::string& text);
  // Clicks the element of `expression` once it exists and takes clicks
  // (dialogs animate in).
  void click_on(const std::string& expression, std::chrono::milliseconds limit = std::chrono::seconds(30));
  void clear(const std::string& element);
  // The element a script expression gives, once it gives one (within 30 s).
  std::string wait_element(const std::string& expression, std::chrono::milliseconds limit = std::chrono::seconds(30));
  void enter_frame(const std::string& element);
  void leave_frame();
  // Waits until the page's bridge and document are ready.
  void wait_for_page();
  // Deletes the session: the client's window closes. Returns once the
  // client is gone from the bus, so that the next start is a first one.
  void end();

 private:
  JsonValue command(const std::string& method, const std::string& path, const JsonValue& body);

  int port_ = 0;
  std::unique_ptr<ChildProcess> driver_;
  std::string session_;
};

std::string client_binary();
// Whether a client holds its one-per-session name on the test's bus.
bool client_on_bus();
std::string tests_dir();

}  // namespace tolvard::testkit
