/*
 * Holds the two scripts that carry calls between the page and the native handler, and builds the
 * script that delivers native events. A page call gets an id and a promise, crosses to the bridge
 * world as a request event, and goes on to the message handler; the reply event finds the promise
 * again by that id. Calls made before the bridge world has announced itself wait in a queue and
 * are sent in order once it has.
 */
#include "bridge_scripts.hpp"

#include "json/json_writer.hpp"

namespace tolvard::shell {

// The page's world holds no message handler: it only talks to the bridge
// world through DOM events with string details, which child frames cannot
// reach because neither script is injected into them.
const char* const page_world_bridge_script = R"JS((() => {
  if (window.__TOLVARD_BRIDGE__) return;
  const doc = document;
  const pending = new Map();
  const listeners = new Map();
  const queue = [];
  let nextId = 1;
  let ready = false;
  const send = (text) => doc.dispatchEvent(new CustomEvent('tolvard-bridge-request', { detail: text }));
  const post = (message) => new Promise((resolve, reject) => {
    const id = nextId++;
    let text;
    try {
      text = JSON.stringify({ id, message });
    } catch (err) {
      reject(String(err && err.message !== undefined ? err.message : err));
      return;
    }
    pending.set(id, { resolve, reject });
    if (ready) send(text); else queue.push(text);
  });
  doc.addEventListener('tolvard-bridge-reply', (e) => {
    if (typeof e.detail !== 'string') return;
    let r;
    try { r = JSON.parse(e.detail); } catch (_) { return; }
    const p = pending.get(r.id);
    if (!p) return;
    pending.delete(r.id);
    if (!r.ok) { p.reject(String(r.error)); return; }
    try { p.resolve(JSON.parse(r.value)); } catch (err) { p.reject(String(err.message)); }
  });
  doc.addEventListener('tolvard-bridge-ready', () => {
    if (ready) return;
    ready = true;
    queue.splice(0).forEach(send);
  });
  doc.addEventListener('tolvard-bridge-event', (e) => {
    if (typeof e.detail !== 'string') return;
    let ev;
    try { ev = JSON.parse(e.detail); } catch (_) { return; }
    const set = listeners.get(ev.event);
    if (!set) return;
    for (const handler of [...set]) {
      try { handler(ev.payload); } catch (err) { setTimeout(() => { throw err; }); }
    }
  });
  const bridge = {
    invoke(command, args) {
      return post({ kind: 'invoke', command: String(command), args: args === undefined ? {} : args });
    },
    listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = (ev) => handler(ev);
      listeners.get(name).add(entry);
      return () => { const set = listeners.get(name); if (set) set.delete(entry); };
    },
    notification: Object.freeze({
      permission() { return post({ kind: 'notification', op: 'permission' }); },
      requestPermission() { return post({ kind: 'notification', op: 'request' }); },
      show(title, body) {
        return post({ kind: 'notification', op: 'show', title: String(title ?? ''), body: String(body ?? '') });
      },
    }),
  };
  Object.defineProperty(window, '__TOLVARD_BRIDGE__', { value: Object.freeze(bridge), enumerable: false });
  doc.dispatchEvent(new Event('tolvard-bridge-hello'));
})();)JS";

// Announces itself at once and again on each hello, so the two scripts may run in either order:
// whichever comes second completes the handshake, and the page ignores a repeated ready. A native
// result is JSON text carried as a string inside the reply, so the page parses twice: for call 7
// with result null, the detail is {"id":7,"ok":true,"value":"null"} and the promise resolves to
// null.
const char* const bridge_world_script = R"JS((() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.tolvard;
  if (!handler) return;
  const doc = document;
  const reply = (r) => doc.dispatchEvent(new CustomEvent('tolvard-bridge-reply', { detail: JSON.stringify(r) }));
  doc.addEventListener('tolvard-bridge-request', (e) => {
    const text = e.detail;
    if (typeof text !== 'string') return;
    let id;
    try { id = JSON.parse(text).id; } catch (_) { return; }
    handler.postMessage(text).then(
      (value) => reply({ id, ok: true, value: String(value) }),
      (err) => reply({ id, ok: false, error: err && err.message !== undefined ? err.message : String(err) }));
  });
  const announce = () => doc.dispatchEvent(new Event('tolvard-bridge-ready'));
  doc.addEventListener('tolvard-bridge-hello', announce);
  announce();
})();)JS";

// Encodes twice: first the event object as JSON, then that whole text as a string literal, because
// the page's listener accepts only string details. Event "sync" with payload {"n":1} gives the
// detail {"event":"sync","payload":{"n":1}}, quoted and escaped once more inside the script.
std::string event_dispatch_script(std::string_view event, std::string_view payload_json) {
  std::string detail = "{\"event\":";
  write_json_string(detail, event);
  detail += ",\"payload\":";
  // Spliced in as it stands, so it must be one complete JSON value. With an empty payload the
  // detail would not parse, and the page's listener would drop the event without a word.
  detail += payload_json;
  detail += '}';
  std::string script = "document.dispatchEvent(new CustomEvent('tolvard-bridge-event',{detail:";
  // This second escaping keeps quotes in the event or payload from ending the literal early.
  write_json_string(script, detail);
  script += "}));";
  return script;
}

}  // namespace tolvard::shell
