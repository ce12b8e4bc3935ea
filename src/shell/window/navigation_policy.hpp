#pragma once
// What the web view may load: the app's own page and the blank and srcdoc
// documents of its frames. Everything else (links in mail bodies, dropped
// files, new windows, downloads) is refused.
#include <string_view>

#include <webkit2/webkit2.h>

namespace tolvard::shell {

bool navigation_allowed(std::string_view uri);

// True for a URI of the app's own page (app://main/...).
bool is_app_page_uri(std::string_view uri);

// Leaves editing, copying and spelling in a context menu and takes out what
// would reload, go back, inspect, or open or save anything elsewhere, with
// the separators that no longer stand between two items.
void trim_context_menu(WebKitContextMenu* menu);

// Navigation and response policy, new-window refusal and the trimmed context menu.
void install_navigation_policy(WebKitWebView* view);

// Cancels every download the context starts.
void refuse_downloads(WebKitWebContext* context);

}  // namespace tolvard::shell
