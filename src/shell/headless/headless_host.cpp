/*
 * Serves the app to a browser on the loopback address: page files, commands and a stream of
 * events. Each request passes the host and origin checks, then the secret check, before it is
 * routed. A command's message is paused until its result arrives, and results and events from
 * other threads are moved to the main loop before they touch a message. listen must succeed before
 * requests can pass, since the checks compare against the port it stores.
 */
#include "headless_host.hpp"

#include <sys/random.h>
#include <sys/socket.h>

#include <fmt/format.h>

#include <utility>

#include "bridge_script.hpp"
#include "json/json_text_reader.hpp"
#include "wipe_text.hpp"

namespace tolvard::headless {
namespace {

constexpr unsigned kKeepAliveSeconds = 15;

// A missing header reads as an empty string. host_allowed refuses that, while origin_allowed
// accepts it.
std::string header(SoupServerMessage* msg, const char* name) {
  const char* v = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), name);
  return v ? v : "";
}

void respond(SoupServerMessage* msg, guint status, std::string_view content_type, std::string_view body) {
  soup_server_message_set_status(msg, status, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  // The body is copied, so the caller's buffer may end right after the call. The content type goes
  // through a std::string because libsoup needs a terminating NUL.
  soup_server_message_set_response(msg, std::string(content_type).c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
}

void refuse(SoupServerMessage* msg, guint status) { respond(msg, status, "text/plain; charset=utf-8", ""); }

// Compares without an early exit, so the time taken tells nothing.
bool same_text(std::string_view a, std::string_view b) {
  // The loop indexes both views by the size of a, so the sizes must be equal first.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// One command request waiting for its reply, which may come from any thread.
struct PendingReply {
  // Holds a reference taken in handle_command, so the message outlives a client that leaves early.
  SoupServerMessage* msg;
  bool finished = false;  // the client went away; the message is done
  gulong handler = 0;
};

// Has to run on the main loop, where the "finished" signal sets the flag; the two then cannot
// overlap. An error goes out as status 400 with its text, which the bridge's invoke throws to the
// page.
void finish_reply(const std::shared_ptr<PendingReply>& pending, const Result<std::string>& result) {
  if (pending->finished) return;
  if (result) {
    respond(pending->msg, 200, "application/json; charset=utf-8", *result);
  } else {
    respond(pending->msg, 400, "text/plain; charset=utf-8", result.error());
  }
  soup_server_message_unpause(pending->msg);
}

// Moves fn to the heap and runs it once on the main loop; callable from any thread. The last
// argument of g_idle_add_full frees the job when the source is removed, whether or not it ran.
template <class Fn>
void on_main_loop(Fn fn) {
  auto* job = new Fn(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<Fn*>(p))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer p) { delete static_cast<Fn*>(p); });
}

}  // namespace

std::string new_secret() {
  unsigned char bytes[32];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so only bytes
  // really delivered advance the count.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string out;
  // Two digits per byte keep leading zeros (7 becomes "07"), so the result has 64 characters. Hex
  // digits need no escaping in the address, the cookie or the script.
  for (unsigned char b : bytes) out += fmt::format("{:02x}", b);
  return out;
}

HeadlessHost::HeadlessHost(App& app, PageLookup pages, std::string secret)
    : app_(app), pages_(std::move(pages)), secret_(std::move(secret)), self_(std::make_shared<HeadlessHost*>(this)) {
  server_ = soup_server_new("server-header", "tolvard-headless", nullptr);
  // A null path registers the handler for every path; handle does the routing.
  soup_server_add_handler(server_, nullptr, &HeadlessHost::on_request, this, nullptr);
  keep_alive_ = g_timeout_add_seconds(
      kKeepAliveSeconds,
      [](gpointer p) -> gboolean {
        static_cast<HeadlessHost*>(p)->broadcast({}, {});
        return G_SOURCE_CONTINUE;
      },
      this);
}

HeadlessHost::~HeadlessHost() {
  *self_ = nullptr;
  // The timer holds a plain pointer to this host, so it must stop before the members go.
  if (keep_alive_) g_source_remove(keep_alive_);
  for (SoupServerMessage* msg : streams_) {
    // Disconnecting comes first: otherwise closing the server below could emit "finished" into a
    // host that is being destroyed, and the reference would be dropped twice.
    g_signal_handlers_disconnect_by_data(msg, this);
    g_object_unref(msg);
  }
  streams_.clear();
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

// With port 0 the system picks a free port. The port is therefore read back from the server and
// returned.
Result<std::uint16_t> HeadlessHost::listen(std::uint16_t port) {
  // Our own socket, for a listen backlog that takes a burst of page
  // requests (GLib's default of 10 makes the rest wait for SYN retries).
  GError* error = nullptr;
  GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, port);
  g_object_unref(loopback);
  bool ok = socket != nullptr;
  if (ok) {
    // The backlog takes effect only when set before the socket listens.
    g_socket_set_listen_backlog(socket, SOMAXCONN);
    // The steps stop at the first failure, so error describes that one. TRUE allows the address to
    // be reused, so a restart need not wait for old connections to expire.
    ok = g_socket_bind(socket, address, TRUE, &error) && g_socket_listen(socket, &error) &&
         soup_server_listen_socket(server_, socket, static_cast<SoupServerListenOptions>(0), &error);
  }
  g_object_unref(address);
  if (socket) g_object_unref(socket);
  if (!ok) {
    std::string text = error ? error->message : "cannot listen";
    g_clear_error(&error);
    return fail(text);
  }
  GSList* uris = soup_server_get_uris(server_);
  if (uris) port_ = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  return port_;
}

// Opening this address makes handle trade the secret for a cookie and redirect to the bare path.
std::string HeadlessHost::address() const { return fmt::format("http://127.0.0.1:{}/?secret={}", port_, secret_); }

EventSink HeadlessHost::event_sink() {
  // The sink may outlive the host, so it holds a weak pointer to a cell that the destructor sets
  // to null.
  std::weak_ptr<HeadlessHost*> weak = self_;
  return [weak](std::string_view event, std::string_view payload) {
    // Both views are copied because the job runs later, when the caller's text may be gone.
    on_main_loop([weak, event = std::string(event), payload = std::string(payload)] {
      if (auto self = weak.lock(); self && *self) (*self)->broadcast(event, payload);
    });
  };
}

// A blank line ends each event. The payload must hold no line break, since "data:" covers a single
// line.
void HeadlessHost::broadcast(std::string_view event, std::string_view json_payload) {
  // An empty event is the keep-alive comment, which also finds dead clients.
  std::string chunk = event.empty() ? std::string(": keep-alive\n\n")
                                    : fmt::format("event: {}\ndata: {}\n\n", event, json_payload);
  std::set<SoupServerMessage*> open = streams_;  // a write may end a stream
  for (SoupServerMessage* msg : open) {
    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY, chunk.data(),
                             chunk.size());
    // A stream with nothing left to send is paused by libsoup; without this call the new chunk
    // would stay unsent.
    soup_server_message_unpause(msg);
  }
}

void HeadlessHost::on_request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query,
                              gpointer self) {
  static_cast<HeadlessHost*>(self)->handle(msg, path ? path : "", query);
}

// A page under a foreign name that resolves to this machine still sends that name as Host, and is
// refused here.
bool HeadlessHost::host_allowed(SoupServerMessage* msg) const {
  std::string host = header(msg, "Host");
  return host == fmt::format("127.0.0.1:{}", port_) || host == fmt::format("localhost:{}", port_);
}

bool HeadlessHost::origin_allowed(SoupServerMessage* msg) const {
  // Browsers leave Origin out of ordinary page loads, so only a present and different one is
  // refused.
  std::string origin = header(msg, "Origin");
  if (!origin.empty() && origin != fmt::format("http://127.0.0.1:{}", port_) &&
      origin != fmt::format("http://localhost:{}", port_)) {
    return false;
  }
  // Browsers say where a request comes from; only our own page (or the
  // address typed by the user) may load files or events.
  std::string site = header(msg, "Sec-Fetch-Site");
  return site.empty() || site == "same-origin" || site == "none";
}

bool HeadlessHost::secret_matches(std::string_view given) const { return same_text(given, secret_); }

bool HeadlessHost::has_secret_header(SoupServerMessage* msg) const {
  return secret_matches(header(msg, "X-Tolvard-Secret"));
}

bool HeadlessHost::has_secret_cookie(SoupServerMessage* msg) const {
  std::string cookies = header(msg, "Cookie");
  // A view into cookies, which must live as long as the loop.
  std::string_view rest = cookies;
  while (!rest.empty()) {
    // For "a=1; tolvard-secret=x" the first item is "a=1" and the rest " tolvard-secret=x", whose
    // space is then removed. Without a semicolon the item takes everything and the loop ends.
    std::string_view item = rest.substr(0, rest.find(';'));
    rest = item.size() < rest.size() ? rest.substr(item.size() + 1) : std::string_view();
    while (item.starts_with(' ')) item.remove_prefix(1);
    constexpr std::string_view name = "tolvard-secret=";
    // A wrong value does not end the search. Browsers share cookies between ports of one host, so
    // another run's cookie may stand before ours.
    if (item.starts_with(name) && secret_matches(item.substr(name.size()))) return true;
  }
  return false;
}

void HeadlessHost::handle(SoupServerMessage* msg, std::string_view path, GHashTable* query) {
  std::string_view method = soup_server_message_get_method(msg);
  if (!host_allowed(msg) || !origin_allowed(msg)) return refuse(msg, 403);

  if (path.starts_with("/command/")) {
    if (method != "POST") return refuse(msg, 405);
    // The cookie is not enough for a command: a browser attaches cookies by itself, while this
    // header has to be set by a script that knows the secret.
    if (!has_secret_header(msg)) return refuse(msg, 403);
    // "/command/" has 9 characters. A malformed escape gives null and is answered with 404.
    char* name = g_uri_unescape_string(std::string(path.substr(9)).c_str(), nullptr);
    if (!name) return refuse(msg, 404);
    std::string command = name;
    g_free(name);
    return handle_command(msg, command);
  }
  if (method != "GET" && method != "HEAD") return refuse(msg, 405);

  const char* query_secret = query ? static_cast<const char*>(g_hash_table_lookup(query, "secret")) : nullptr;
  // A wrong secret in the query is not refused at this point; the request can still pass with its
  // header or cookie.
  if (query_secret && secret_matches(query_secret)) {
    // The printed address: keep the secret in a cookie the page's own
    // requests carry, and drop it from the address bar.
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_append(
        headers, "Set-Cookie", fmt::format("tolvard-secret={}; Path=/; HttpOnly; SameSite=Strict", secret_).c_str());
    soup_message_headers_replace(headers, "Location", std::string(path).c_str());
    // Status 303 makes the browser load the path again with GET, now with the cookie; refuse just
    // supplies the status and an empty body.
    return refuse(msg, 303);
  }
  // Page loads and EventSource cannot set a header of their own, so the cookie counts here too.
  if (!has_secret_header(msg) && !has_secret_cookie(msg)) return refuse(msg, 403);

  if (path == "/events") return open_event_stream(msg);
  // This script contains the secret, so it must stay behind the check above.
  if (path == "/tolvard-bridge.js") return respond(msg, 200, "text/javascript; charset=utf-8", bridge_script(secret_));
  std::string file = path == "/" ? std::string("/index.html") : std::string(path);
  std::optional<PageFile> found = pages_(file);
  if (!found) return refuse(msg, 404);
  std::string type(found->mime);
  // Turns "text/css" into "text/css; charset=utf-8" but leaves a type that names its charset
  // alone.
  if (type.starts_with("text/") && type.find("charset") == std::string::npos) type += "; charset=utf-8";
  respond(msg, 200, type, found->bytes);
}

void HeadlessHost::handle_command(SoupServerMessage* msg, std::string_view name) {
  CommandArgs args;
  std::string content_type = header(msg, "Content-Type");
  GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(body, &size));
  // An empty body may have a null data pointer, which std::string must not be given.
  std::string text(data ? data : "", size);
  g_bytes_unref(body);
  if (content_type.starts_with("application/octet-stream")) {
    args = CommandArgs::bytes();
  } else if (!text.empty()) {
    Result<JsonValue> parsed = json::parse_json(text);
    if (!parsed) return respond(msg, 400, "text/plain; charset=utf-8", parsed.error());
    args = CommandArgs(std::move(*parsed));
  }
  wipe_text(text);  // it may carry a password (add_account)

  auto pending = std::make_shared<PendingReply>(PendingReply{g_object_ref(msg)});
  // The handler receives a plain pointer to the pending reply. It stays valid because the callback
  // below shares ownership, and release disconnects the handler before giving that up.
  pending->handler = g_signal_connect_data(
      msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer p) { static_cast<PendingReply*>(p)->finished = true; }),
      pending.get(), nullptr, static_cast<GConnectFlags>(0));
  // Without the pause libsoup would send the response as soon as this function returns, before the
  // command has a result.
  soup_server_message_pause(msg);
  auto release = [](const std::shared_ptr<PendingReply>& p) {
    g_signal_handler_disconnect(p->msg, p->handler);
    g_object_unref(p->msg);
  };
  // The callback has to be called exactly once: it alone answers the message and drops its
  // reference.
  dispatch_command(app_, name, std::move(args), [pending, release](Result<std::string> result) {
    on_main_loop([pending, release, result = std::move(result)] {
      // The answer comes before release, which may drop the last reference to the message.
      finish_reply(pending, result);
      release(pending);
    });
  });
}

void HeadlessHost::open_event_stream(SoupServerMessage* msg) {
  soup_server_message_set_status(msg, 200, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_replace(headers, "Content-Type", "text/event-stream");
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  // The length is unknown in advance. Chunked encoding lets the response stay open while broadcast
  // appends to it.
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  constexpr std::string_view hello = ": connected\n\n";
  // The comment line gives the client its headers and first bytes at once, without waiting for an
  // event. The literal lives as long as the program, so it needs no copy.
  soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_STATIC, hello.data(), hello.size());
  // The set owns one reference per stream, returned when the stream finishes or the host is
  // destroyed.
  streams_.insert(g_object_ref(msg));
  g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage* m, gpointer p) {
                     auto* self = static_cast<HeadlessHost*>(p);
                     // erase reports whether the message was still listed, so its reference is
                     // dropped only once.
                     if (self->streams_.erase(m)) g_object_unref(m);
                   }),
                   this);
}

}  // namespace tolvard::headless
