// tolvard-headless: the core and the page over HTTP on 127.0.0.1, for tests
// and development. Prints "Tolvard Mail headless host: {address}" once it
// listens; ends on SIGINT or SIGTERM.
//   tolvard-headless [--port N]
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>

#include "app.hpp"
#include "headless_host.hpp"
#include "page_files.hpp"

int main(int argc, char** argv) {
  std::uint16_t port = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = static_cast<std::uint16_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: %s [--port N]\n", argv[0]);
      return 2;
    }
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The host needs the app and the app's sink needs the host: the sink is
  // bound once the host exists. Watchers started by set-up may emit before
  // that, from their own threads, so the binding is guarded; events before
  // it are dropped (no page listens yet).
  struct SinkSlot {
    std::mutex lock;
    tolvard::EventSink sink;
  };
  auto sink_slot = std::make_shared<SinkSlot>();
  tolvard::SetupOptions options;
  options.emit = [sink_slot](std::string_view name, std::string_view payload) {
    tolvard::EventSink sink;
    {
      std::lock_guard guard(sink_slot->lock);
      sink = sink_slot->sink;
    }
    if (sink) sink(name, payload);
  };
  // Test runs may shorten the watchers' waits (milliseconds).
  if (const char* v = std::getenv("TOLVARD_IDLE_TIMEOUT_MS")) options.timings.idle_timeout = std::chrono::milliseconds(std::atoll(v));
  if (const char* v = std::getenv("TOLVARD_BACKOFF_STEP_MS")) options.timings.backoff_step = std::chrono::milliseconds(std::atoll(v));
  if (const char* v = std::getenv("TOLVARD_POLL_INTERVAL_MS")) options.timings.poll_interval = std::chrono::milliseconds(std::atoll(v));

  auto app = tolvard::setup_app(std::move(options));
  if (!app) {
    std::fprintf(stderr, "%s\n", tolvard::fatal_setup_text(app.error()).c_str());
    return 101;
  }
  tolvard::headless::HeadlessHost host(**app, tolvard::headless::page_files(), tolvard::headless::new_secret());
  {
    std::lock_guard guard(sink_slot->lock);
    sink_slot->sink = host.event_sink();
  }
  auto listening = host.listen(port);
  if (!listening) {
    std::fprintf(stderr, "Tolvard Mail headless host: cannot listen: %s\n", listening.error().c_str());
    return 1;
  }
  std::printf("Tolvard Mail headless host: %s\n", host.address().c_str());
  std::fflush(stdout);

  auto quit = [](gpointer l) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(l));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGINT, quit, loop);
  g_unix_signal_add(SIGTERM, quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  // Watcher threads end with the process; futures still running are
  // answered into a host that no longer listens.
  std::_Exit(0);
}
