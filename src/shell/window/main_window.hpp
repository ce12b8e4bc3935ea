#pragma once
// The one window, labelled "main": a GTK window holding the web view that
// shows the embedded page. It lives until the process ends.
#include <functional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "command_bridge.hpp"
#include "page_scheme.hpp"

namespace tolvard::shell {

struct WindowConfig {
  // The window belongs to it; the application ends when the window is destroyed.
  GtkApplication* application = nullptr;
  std::string website_data_dir;   // persistent local storage lives here
  std::string website_cache_dir;
  PageLookup pages;
  CommandDispatch dispatch;
  // Read on every close request: hide (or minimise) instead of closing.
  std::function<bool()> close_to_tray;
  // Whether a tray icon is on screen to bring a hidden window back.
  std::function<bool()> tray_visible;
  // Accept a WebDriver session (only when the command line asks for it).
  bool automation = false;
};

class MainWindow {
 public:
  explicit MainWindow(WindowConfig config);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  static constexpr const char* label = "main";
  static constexpr const char* title = "Tolvard Mail";

  // Starts loading the page, then shows the window.
  void load_page();
  // Shows, de-minimises and focuses; each step is asked for whatever the others did.
  void show_main_window();
  // The tray icon is gone: a hidden window is put back as a minimised one,
  // as a close does when there is no tray.
  void keep_reachable();
  void emit(std::string_view event, std::string_view payload_json);

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  gboolean handle_window_event();

  WindowConfig config_;
  WebKitWebContext* context_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  gint64 last_restart_ = 0;  // of the page after its web process ended
};

}  // namespace tolvard::shell
