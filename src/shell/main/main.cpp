// tolvard-mail: the desktop client. Builds the window around the embedded
// page, runs the application core's set-up, puts up the tray icon and hands
// the main thread to the GTK main loop. A second start only brings the
// running client's window to the front.
//   tolvard-mail [--automation]   (the flag lets WebKitWebDriver drive it)
#include <glib.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app.hpp"
#include "app_icon.hpp"
#include "main_window.hpp"
#include "page_files.hpp"
#include "rendering_environment.hpp"
#include "status_notifier_item.hpp"

namespace {

using namespace tolvard;
using namespace tolvard::shell;

constexpr int fatal_status = 101;

int fatal(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  return fatal_status;
}

// Off unless the command line asks for it.
bool take_automation_flag(int& argc, char** argv) {
  bool found = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0)
      found = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  argv[argc] = nullptr;
  return found;
}

// The window's own folder inside the application data folder, beside
// accounts.json and cache.db, so that the page's local storage persists.
std::string website_folder(const char* base) {
  char* path = g_build_filename(base, std::string(app_identifier).c_str(), "webview", nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

struct EventPost {
  MainWindow* window;
  std::string event;
  std::string payload;
};

// Watcher threads emit; the page hears it on the main loop.
EventSink window_event_sink(MainWindow* window) {
  return [window](std::string_view event, std::string_view payload) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* post = static_cast<EventPost*>(data);
          post->window->emit(post->event, post->payload);
          return G_SOURCE_REMOVE;
        },
        new EventPost{window, std::string(event), std::string(payload)},
        [](gpointer data) { delete static_cast<EventPost*>(data); });
  };
}

// A primary (left) click on the tray icon; the host opens the menu itself
// on the secondary button.
void handle_tray_icon_event(MainWindow* window) { window->show_main_window(); }

void handle_tray_menu_event(GApplication* application, MainWindow* window, std::string_view item_id) {
  if (item_id == "show") window->show_main_window();
  if (item_id == "quit") g_application_quit(application);  // main then ends the process with status 0
}

// What the first (primary) instance runs; built on its first activation.
struct Client {
  bool automation = false;
  bool toolkit_switch = false;  // set_toolkit_environment() set GDK's switch
  std::unique_ptr<App> app;
  StatusNotifierItem* tray = nullptr;
  MainWindow* window = nullptr;
  int status = 0;
};

void start_client(GtkApplication* application, Client& client) {
  // The app exists only after set-up, which runs once the window does; every
  // page request waits in the loop until then.
  WindowConfig config;
  config.application = application;
  config.website_data_dir = website_folder(g_get_user_data_dir());
  config.website_cache_dir = website_folder(g_get_user_cache_dir());
  config.pages = find_page_file;
  config.dispatch = [&client](const std::string& name, JsonValue args, CommandReply reply) {
    return dispatch_command(*client.app, name, CommandArgs(std::move(args)), std::move(reply));
  };
  // CloseToTray starts on, also for a close that would come before set-up.
  config.close_to_tray = [&client] {
    return !client.app || client.app->close_to_tray.on.load(std::memory_order_relaxed);
  };
  config.tray_visible = [&client] { return client.tray && client.tray->visible(); };
  config.automation = client.automation;
  MainWindow* window = client.window = new MainWindow(std::move(config));  // lives until the process ends
  window->load_page();
  // The page's processes have started and kept the switch; programs the
  // client opens later (a browser for a link) must not inherit it.
  forget_toolkit_environment(client.toolkit_switch);

  SetupOptions options;
  options.emit = window_event_sink(window);
  auto set_up = setup_app(std::move(options));
  if (!set_up) {
    client.status = fatal(fatal_setup_text(set_up.error()));
    g_application_quit(G_APPLICATION(application));
    return;
  }
  client.app = std::move(*set_up);

  // Without a session bus there is no tray; the window then minimises on close.
  auto* app = G_APPLICATION(application);
  if (auto built = StatusNotifierItem::build(TrayHandlers{
          .activate = [window] { handle_tray_icon_event(window); },
          .menu = [app, window](std::string_view id) { handle_tray_menu_event(app, window, id); },
          // A hidden window must stay reachable when the panel goes away.
          .gone = [window] { window->keep_reachable(); },
      }))
    client.tray = *built;
}

// The first start builds the client; every later start of the program (a
// second process, which then exits) lands here too and brings the window up.
void on_activate(GtkApplication* application, gpointer data) {
  auto& client = *static_cast<Client*>(data);
  if (client.window)
    client.window->show_main_window();
  else
    start_client(application, client);
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = take_automation_flag(argc, argv);

  g_set_prgname("tolvard-mail");
  g_set_application_name("Tolvard Mail");
  bool toolkit_switch = set_toolkit_environment(automation);
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    return fatal(std::string("启动 Tolvard Mail 失败: cannot open display: ") + (display ? display : ""));
  }
  GList* icons = app_icon_list();
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);

  // One client per user session: the application id is a name on the
  // session bus, and a start that finds it taken activates the running
  // client and ends. Two clients would both watch every account and write
  // the same accounts.json and cache.
  GtkApplication* application = gtk_application_new(std::string(app_identifier).c_str(), G_APPLICATION_DEFAULT_FLAGS);
  Client client;
  client.automation = automation;
  client.toolkit_switch = toolkit_switch;
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &client);
  // The program takes no arguments beyond its flag; the rest are ignored.
  int status = g_application_run(G_APPLICATION(application), 1, argv);
  // Watcher threads and running futures end with the process: nothing is
  // left to save, every command wrote its files as it went.
  std::fflush(nullptr);
  std::_Exit(client.status ? client.status : status);
}
