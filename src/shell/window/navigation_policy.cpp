/*
 * Confines a web view to the app's own page through WebKit signal handlers. One installer attaches
 * the navigation, new-window and context-menu handlers to a view, and the other attaches the
 * download handler to the web context, so a window is covered only after both calls. Navigations
 * are judged by their URI, responses by whether WebKit can display their type. The handlers share
 * no state: each decides from its signal's arguments alone.
 */
#include "navigation_policy.hpp"

#include <algorithm>
#include <array>

namespace tolvard::shell {
namespace {

// Each branch settles the decision before returning TRUE. FALSE would pass it on to WebKit's
// default handling, which lets the load go ahead.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // The null test comes first because a string_view cannot be built from a null pointer; a
      // request without a URI is refused.
      if (uri && navigation_allowed(uri))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // A response WebKit cannot show would become a download.
      if (webkit_response_policy_decision_is_mime_type_supported(response_decision))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default:
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
}

// Returning null tells WebKit that no new view was made, so a script's window.open() gets no
// window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Editing and copying stay; reload, history, inspection, opening or saving
// anything elsewhere go.
bool keep_menu_action(WebKitContextMenuAction action) {
  // This is a list of what stays, so a stock action missing from it is dropped, including one a
  // newer WebKit adds.
  static constexpr std::array kept = {
      WEBKIT_CONTEXT_MENU_ACTION_COPY,
      WEBKIT_CONTEXT_MENU_ACTION_CUT,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE,
      WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
      WEBKIT_CONTEXT_MENU_ACTION_DELETE,
      WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
      WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
      WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
      WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND,
      WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
      WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
      WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS,
      WEBKIT_CONTEXT_MENU_ACTION_UNICODE,
      WEBKIT_CONTEXT_MENU_ACTION_BOLD,
      WEBKIT_CONTEXT_MENU_ACTION_ITALIC,
      WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE,
      WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU,
  };
  return std::find(kept.begin(), kept.end(), action) != kept.end();
}

// Trimming has to come before the count, so that a menu left with no items is suppressed instead
// of popping up blank.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  trim_context_menu(menu);
  return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: show nothing
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

}  // namespace

bool is_app_page_uri(std::string_view uri) { return uri.starts_with("app://main/"); }

// The two about: documents are compared whole, so "about:blank#x" is refused.
bool navigation_allowed(std::string_view uri) {
  return is_app_page_uri(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

void trim_context_menu(WebKitContextMenu* menu) {
  // The walk uses a shallow copy, because removing an item changes the menu's own list and would
  // break the step to the next node.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  // A separator stays only between two kept items: it is held back until
  // the next kept item shows one follows.
  bool kept_any = false;
  WebKitContextMenuItem* held_separator = nullptr;
  for (GList* it = items; it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    if (webkit_context_menu_item_is_separator(item)) {
      // For separator, Copy, separator, Reload, separator, Paste, separator: the first goes as
      // nothing is kept yet, the second is held, the third goes because one is already held, and
      // Paste confirms the held one. The last is held until the loop ends and removed there,
      // leaving Copy, separator, Paste.
      if (!kept_any || held_separator)
        webkit_context_menu_remove(menu, item);
      else
        held_separator = item;
    } else if (!keep_menu_action(webkit_context_menu_item_get_stock_action(item))) {
      webkit_context_menu_remove(menu, item);
    } else {
      kept_any = true;
      held_separator = nullptr;
    }
  }
  if (held_separator) webkit_context_menu_remove(menu, held_separator);
  g_list_free(items);
}

void install_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

void refuse_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace tolvard::shell
