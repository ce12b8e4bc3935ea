/*
 * Builds the JavaScript through which the page talks to this host: commands go out as POST
 * requests, and events come in over one shared EventSource that the first listen call opens. The
 * secret is placed in front of the fixed script, which sends it with each command.
 */
#include "bridge_script.hpp"

#include "json/json_writer.hpp"

namespace tolvard::headless {
namespace {

// The text ends by closing and calling a function that bridge_script opens, so it does not run
// alone. A browser listener is added once per event name. It stays when the last handler leaves,
// and a later listen reuses it.
constexpr std::string_view kScript = R"JS(
  const handlers = new Map();  // event name -> Set of handlers
  let source = null;

  function subscribe(event) {
    if (!source) source = new EventSource('/events');
    source.addEventListener(event, (e) => {
      let payload = null;
      try { payload = JSON.parse(e.data); } catch (_) { payload = e.data; }
      for (const h of handlers.get(event) || []) h(payload);
    });
  }

  const notification = {
    async permission() {
      return typeof Notification === 'undefined' ? 'denied' : Notification.permission;
    },
    async requestPermission() {
      return typeof Notification === 'undefined' ? 'denied' : Notification.requestPermission();
    },
    show(title, body) {
      if (typeof Notification !== 'undefined' && Notification.permission === 'granted') {
        new Notification(title, { body });
      }
    },
  };

  window.__TOLVARD_BRIDGE__ = {
    async invoke(command, args) {
      const response = await fetch('/command/' + encodeURIComponent(command), {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Tolvard-Secret': SECRET },
        body: JSON.stringify(args === undefined ? {} : args),
      });
      const text = await response.text();
      if (response.ok) return JSON.parse(text);
      throw text;
    },
    listen(event, handler) {
      if (!handlers.has(event)) {
        handlers.set(event, new Set());
        subscribe(event);
      }
      handlers.get(event).add(handler);
      return () => { handlers.get(event).delete(handler); };
    },
    notification,
  };
})();
)JS";

}  // namespace

std::string bridge_script(std::string_view secret) {
  // Inside the function, so the secret is no global of the page.
  std::string out = "(() => {\n  const SECRET = ";
  // Writing the secret as a JSON string escapes quotes and backslashes, which would otherwise end
  // the literal early.
  write_json_string(out, secret);
  out += ";";
  out += kScript;
  return out;
}

}  // namespace tolvard::headless
