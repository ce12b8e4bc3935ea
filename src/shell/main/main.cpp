// tolvard-mail: the desktop client. Builds the window around the embedded
// page, runs the application core's set-up, puts up the tray icon and hands
// the main thread to the GTK main loop.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app_core_link.hpp"
#include "app_data_folder.hpp"
#include "app_icon.hpp"
#include "main_window.hpp"
#include "page_files.hpp"
#include "status_notifier_item.hpp"

namespace {

using namespace tolvard::shell;

constexpr int fatal_status = 101;

int fatal(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  return fatal_status;
}

// The automation flag lets WebKitWebDriver drive the window; it is off
// unless the command line asks for it.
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

struct EventPost {
  MainWindow* window;
  std::string event;
  std::string payload;
};

}  // namespace

int main(int argc, char** argv) {
  bool automation = take_automation_flag(argc, argv);

  // The application core's hooks and managed state exist before anything is built.
  AppCoreLink core = make_app_core_link();

  g_set_prgname("tolvard-mail");
  g_set_application_name("Tolvard Mail");
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = g_getenv("DISPLAY");
    return fatal(std::string("启动 Tolvard Mail 失败: cannot open display: ") + (display ? display : ""));
  }
  GList* icons = app_icon_list();
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);

  StatusNotifierItem* tray = nullptr;
  std::string data_folder = app_data_folder();
  WindowConfig config;
  config.website_data_dir = data_folder + "/webview";
  config.website_cache_dir = app_cache_folder() + "/webview";
  config.pages = find_page_file;
  config.dispatch = core.dispatch;
  config.close_to_tray = core.close_to_tray;
  config.tray_visible = [&tray] { return tray && tray->visible(); };
  config.automation = automation;
  auto* window = new MainWindow(std::move(config));  // lives until the process ends
  window->load_page();

  // Set-up runs before the loop serves any page request.
  EventSink events = [window](std::string_view event, std::string payload) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* post = static_cast<EventPost*>(data);
          post->window->emit(post->event, post->payload);
          return G_SOURCE_REMOVE;
        },
        new EventPost{window, std::string(event), std::move(payload)},
        [](gpointer data) { delete static_cast<EventPost*>(data); });
  };
  if (tolvard::Result<void> setup = core.setup(events); !setup)
    return fatal("Failed to setup app: error encountered during setup hook: " + setup.error());

  // A desktop without a session bus or tray host still gets its window; the
  // close handler then minimises instead of hiding.
  if (auto built = StatusNotifierItem::build(TrayHandlers{
          .activate = [window] { window->show_main_window(); },
          .menu =
              [window](std::string_view id) {
                if (id == "show") window->show_main_window();
                if (id == "quit") gtk_main_quit();
              },
      }))
    tray = *built;

  gtk_main();
  return 0;
}
