#pragma once
// A host of the core without a window, for tests and development: the page
// and the command bridge over HTTP on 127.0.0.1 only (libsoup 3).
//
// Every request must name the loopback address with this host's port in its
// Host header (no DNS-rebinding page reaches it) and carry the run's
// random secret: commands in the X-Tolvard-Secret header (a header no other
// web page can send without a CORS grant, which this host never gives),
// page files and the event stream also in the cookie that the printed
// address (?secret=...) sets.
//
// Routes: GET / and the page files; GET /tolvard-bridge.js; POST
// /command/{name} with the JSON argument object (200 + reply JSON, or 400
// + error text); GET /events, a Server-Sent Events stream of "new-mail".
#include <libsoup/soup.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app.hpp"
#include "result.hpp"

namespace tolvard::headless {

struct PageFile {
  std::string_view mime, bytes;
};
using PageLookup = std::function<std::optional<PageFile>(std::string_view path)>;

class HeadlessHost {
 public:
  HeadlessHost(App& app, PageLookup pages, std::string secret);
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Listens on 127.0.0.1:port (0: any free port); returns the port.
  Result<std::uint16_t> listen(std::uint16_t port);
  // The address to open: http://127.0.0.1:{port}/?secret={secret}
  std::string address() const;

  // Sends an event to every open event stream. Main loop only.
  void broadcast(std::string_view event, std::string_view json_payload);

  // An EventSink for the core that hands events to the main loop.
  EventSink event_sink();

 private:
  static void on_request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer self);
  void handle(SoupServerMessage* msg, std::string_view path, GHashTable* query);
  void handle_command(SoupServerMessage* msg, std::string_view name);
  void open_event_stream(SoupServerMessage* msg);
  bool host_allowed(SoupServerMessage* msg) const;
  bool origin_allowed(SoupServerMessage* msg) const;
  bool secret_matches(std::string_view given) const;
  bool has_secret_header(SoupServerMessage* msg) const;
  bool has_secret_cookie(SoupServerMessage* msg) const;

  App& app_;
  PageLookup pages_;
  std::string secret_;
  SoupServer* server_ = nullptr;
  std::uint16_t port_ = 0;
  std::set<SoupServerMessage*> streams_;
  guint keep_alive_ = 0;
  // Outlives callbacks queued from other threads; cleared when the host ends.
  std::shared_ptr<HeadlessHost*> self_;
};

// 32 random bytes in hex.
std::string new_secret();

}  // namespace tolvard::headless
