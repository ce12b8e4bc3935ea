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

// Navigation and response policy, new-window refusal and the trimmed context menu.
void install_navigation_policy(WebKitWebView* view);

// Cancels every download the context starts.
void refuse_downloads(WebKitWebContext* context);

}  // namespace tolvard::shell
