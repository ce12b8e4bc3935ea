#include "main_window.hpp"

#include <string_view>

#include "desktop_notifier.hpp"
#include "navigation_policy.hpp"
#include "rendering_environment.hpp"

namespace tolvard::shell {
namespace {

WebKitWebContext* make_context(const WindowConfig& config) {
  set_web_process_environment(config.automation);
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", config.website_data_dir.c_str(), "base-cache-directory",
      config.website_cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

// The app's own origin may notify from the start: the page's notifications
// come from timers and events, which carry no user gesture to ask with.
void on_initialize_notification_permissions(WebKitWebContext* context, gpointer) {
  std::string origin_uri = std::string(app_origin) + "/";
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(origin_uri.c_str());
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(origin);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && uri && is_app_page_uri(uri))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer) {
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  show_desktop_notification(title ? title : "", body ? body : "");
  return TRUE;
}

// A mail body may name any host in <link rel=preconnect> or dns-prefetch,
// and WebKit opens those connections whatever the frame's content policy
// says: a read receipt the user never allowed. The page itself needs none.
void disable_speculative_connections(WebKitSettings* settings) {
  static constexpr std::string_view features[] = {"LinkPreconnect", "LinkPreconnectEarlyHints", "LinkDNSPrefetch",
                                                  "LinkPrefetch"};
  WebKitFeatureList* all = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(all); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(all, i);
    for (std::string_view id : features)
      if (id == webkit_feature_get_identifier(feature)) webkit_settings_set_feature_enabled(settings, feature, FALSE);
  }
  webkit_feature_list_unref(all);
}

WebKitSettings* make_settings(bool automation) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_html5_local_storage(settings, TRUE);
  webkit_settings_set_default_charset(settings, "utf-8");
  disable_speculative_connections(settings);
  // Compositing off saves about a quarter of the WebKit processes' memory; a
  // mail client's page has nothing that needs the GPU. WebDriver's
  // screenshots wait for a composited frame, so automated runs keep it.
  if (!automation)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

struct AutomationLink {
  WebKitWebView* view;
};

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationLink*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "tolvard-mail");
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // A crashed page would leave an empty window: start it again, but not
  // over and over when the page cannot start at all.
  gint64& last_restart = *static_cast<gint64*>(data);
  gint64 now = g_get_monotonic_time();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || (last_restart && now - last_restart < 10 * G_USEC_PER_SEC))
    return;
  last_restart = now;
  webkit_web_view_load_uri(view, std::string(app_entry_uri).c_str());
}

}  // namespace

MainWindow::MainWindow(WindowConfig config) : config_(std::move(config)) {
  context_ = make_context(config_);
  register_page_scheme(context_, config_.pages);
  refuse_downloads(context_);
  g_signal_connect(context_, "initialize-notification-permissions",
                   G_CALLBACK(on_initialize_notification_permissions), nullptr);

  WebKitSettings* settings = make_settings(config_.automation);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings,
                                       "is-controlled-by-automation", config_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  install_navigation_policy(view_);
  install_command_bridge(view_, config_.dispatch);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view_, "show-notification", G_CALLBACK(on_show_notification), nullptr);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &last_restart_);

  if (config_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started),
                     new AutomationLink{view_});
  }

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  if (config_.application) gtk_window_set_application(window_, config_.application);
  gtk_widget_set_name(GTK_WIDGET(window_), label);
  gtk_window_set_role(window_, label);
  gtk_window_set_title(window_, title);
  gtk_window_set_default_size(window_, 1280, 800);
  gtk_window_set_resizable(window_, TRUE);
  GdkGeometry hints{};
  hints.min_width = 960;
  hints.min_height = 600;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // Ending a WebDriver session closes the view, and with it the window.
  if (config_.automation) g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void MainWindow::load_page() {
  // The load starts WebKit's network and web processes: they start up while
  // the window maps, instead of after it.
  webkit_web_view_load_uri(view_, std::string(app_entry_uri).c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
}

void MainWindow::show_main_window() {
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_deiconify(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  gtk_window_present(window_);
}

void MainWindow::keep_reachable() {
  if (gtk_widget_get_visible(GTK_WIDGET(window_))) return;
  gtk_window_iconify(window_);  // takes effect as the window maps
  gtk_widget_show(GTK_WIDGET(window_));
}

void MainWindow::emit(std::string_view event, std::string_view payload_json) {
  emit_page_event(view_, event, payload_json);
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  return static_cast<MainWindow*>(self)->handle_window_event();
}

// The window's close request: with close-to-tray off the window goes and,
// being the last one, ends the application; with it on the window hides.
// Without a tray icon nothing could show a hidden window again, so there it
// is minimised instead.
gboolean MainWindow::handle_window_event() {
  if (!config_.close_to_tray()) return FALSE;
  if (config_.tray_visible())
    gtk_widget_hide(GTK_WIDGET(window_));
  else
    gtk_window_iconify(window_);
  return TRUE;
}

}  // namespace tolvard::shell
