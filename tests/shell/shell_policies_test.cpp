// The window's decisions that need no window: which URIs load, which page
// path a request names, what notification servers get, the tray's pixels.
#include <gtest/gtest.h>

#include "bridge_scripts.hpp"
#include "desktop_notifier.hpp"
#include "icon_pixmaps.hpp"
#include "navigation_policy.hpp"
#include "page_scheme.hpp"

using namespace tolvard::shell;

TEST(Navigation, OnlyTheAppPageAndFrameDocumentsLoad) {
  struct Case {
    const char* uri;
    bool allowed;
  } cases[] = {
      {"app://main/index.html", true},     {"app://main/assets/x.js", true}, {"about:blank", true},
      {"about:srcdoc", true},              {"app://other/index.html", false}, {"app://main", false},
      {"https://example.com/", false},     {"http://127.0.0.1:8080/", false}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},      {"data:text/html,<b>x</b>", false}, {"about:blankx", false},
      {"APP://main/index.html", false},    {"blob:app://main/1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(navigation_allowed(c.uri), c.allowed) << c.uri;
}

namespace {

// A context menu as WebKit builds one; 0 stands for a separator.
std::vector<WebKitContextMenuAction> trimmed(std::initializer_list<int> actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  // 0 can stand for a separator because WebKit's enum gives it to "no action", so no stock item is
  // lost. The menu takes over each new item's floating reference, so only the menu itself is
  // released below.
  for (int a : actions)
    webkit_context_menu_append(menu, a ? webkit_context_menu_item_new_from_stock_action(WebKitContextMenuAction(a))
                                       : webkit_context_menu_item_new_separator());
  trim_context_menu(menu);
  std::vector<WebKitContextMenuAction> out;
  // The list and its items belong to the menu: they are read before the unref and not freed here.
  for (GList* it = webkit_context_menu_get_items(menu); it; it = it->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(it->data);
    // Separators turn back into 0, so the result has the same form as the input and compares
    // directly with an expected list.
    out.push_back(webkit_context_menu_item_is_separator(item) ? WebKitContextMenuAction(0)
                                                               : webkit_context_menu_item_get_stock_action(item));
  }
  g_object_unref(menu);
  return out;
}

}  // namespace

// Separators have to be judged after the unwanted items are gone. In the composer case, removing
// Reload and Inspect leaves two separators after Select All with nothing behind them, and both
// must go. In the image case Copy Image URL is dropped although Copy Link stays.
TEST(ContextMenu, KeepsEditingAndCopyingWithSeparatorsOnlyBetweenItems) {
  using V = std::vector<WebKitContextMenuAction>;
  // The page's background: history and reload only, so no menu at all.
  EXPECT_EQ(trimmed({WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                     WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, 0,
                     WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}),
            V{});
  // A linked image in a mail: only the copies stay.
  EXPECT_EQ(trimmed({WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                     WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
                     0, WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
                     WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
                     WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD}),
            (V{WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, WebKitContextMenuAction(0),
               WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD}));
  // The composer: editing stays; doubled, leading and trailing separators go.
  EXPECT_EQ(trimmed({0, WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
                     0, 0, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, 0, WEBKIT_CONTEXT_MENU_ACTION_RELOAD, 0,
                     WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT}),
            (V{WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
               WebKitContextMenuAction(0), WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}));
}

// The root stands for "/index.html", and query and fragment are cut off before the path is
// returned. A dot segment is refused plain or percent-encoded, as is a name starting with a dot,
// another host or another scheme.
TEST(PageScheme, RequestPathsNameOnlyShippedFiles) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  } cases[] = {
      {"app://main/", "/index.html"},
      {"app://main/index.html?x=1#top", "/index.html"},
      {"app://main/assets/index-1a2b.js", "/assets/index-1a2b.js"},
      {"app://main/../etc/passwd", std::nullopt},
      {"app://main/assets/%2e%2e/x", std::nullopt},
      {"app://main/.hidden", std::nullopt},
      {"app://evil/index.html", std::nullopt},
      {"https://main/index.html", std::nullopt},
  };
  // A refusal is an empty optional, which is not equal to any string, so returning "" for a bad
  // address would fail here.
  for (const Case& c : cases) EXPECT_EQ(page_path_of(c.uri), c.path) << c.uri;
}

// The charset is added to text types that lack one; a type that already names it must not get it
// twice, and an image type passes unchanged.
TEST(PageScheme, TextTypesCarryUtf8) {
  EXPECT_EQ(response_content_type("text/html"), "text/html; charset=utf-8");
  EXPECT_EQ(response_content_type("text/javascript"), "text/javascript; charset=utf-8");
  EXPECT_EQ(response_content_type("text/css; charset=utf-8"), "text/css; charset=utf-8");
  EXPECT_EQ(response_content_type("image/png"), "image/png");
}

TEST(PageScheme, PolicyAllowsScriptsOnlyFromTheAppScheme) {
  std::string csp = content_security_policy;
  // The semicolon is part of the search: it proves that app: ends the list, so a further source
  // such as 'unsafe-inline' after it would fail the test.
  EXPECT_NE(csp.find("script-src app:;"), std::string::npos);
  // default-src is the fallback for fetch directives the policy does not name, so with 'none' a
  // forgotten one blocks instead of allowing.
  EXPECT_NE(csp.find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(csp.find("unsafe-eval"), std::string::npos);
}

TEST(Notifications, BodyIsEscapedExactlyForMarkupServers) {
  const std::string body = "A & B：<2025> \"x\"";
  // A server without "body-markup" shows the text as it is, so escaping would put a literal
  // "&amp;" before the user.
  EXPECT_EQ(notification_body_for(body, {"body"}), body);
  // Each character is escaped once: escaping "&" after "<" would turn "&lt;" into "&amp;lt;". The
  // full-width colon passes through untouched.
  EXPECT_EQ(notification_body_for(body, {"body", "body-markup"}), "A &amp; B：&lt;2025&gt; &quot;x&quot;");
}

// The payload is already JSON text and is quoted a second time inside the detail string. Its inner
// \" therefore becomes \\\" in the script, while the apostrophe stays bare because the literal is
// delimited by double quotes.
TEST(BridgeEvents, PayloadTravelsAsOneStringLiteral) {
  std::string script = event_dispatch_script("new-mail", "\"a'b\\\"</script>@x.com\"");
  // The detail is a JSON string literal: no raw quote of the payload closes it early.
  EXPECT_EQ(script.rfind("document.dispatchEvent(new CustomEvent('tolvard-bridge-event',{detail:\"", 0), 0u);
  EXPECT_NE(script.find("\\\"payload\\\":\\\"a'b\\\\\\\"</script>@x.com\\\"}"), std::string::npos) << script;
}

TEST(TrayIcon, PixelsAreArgbInRows) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 1);
  guchar* p = gdk_pixbuf_get_pixels(pixbuf);
  // Two pixels in GdkPixbuf's order of red, green, blue, alpha. With a single row, any padding at
  // the row's end cannot disturb the plain copy.
  const guchar rgba[] = {0x10, 0x20, 0x30, 0x40, 0xa0, 0xb0, 0xc0, 0xd0};
  std::copy(std::begin(rgba), std::end(rgba), p);
  // Alpha moves to the front of each pixel: 10 20 30 40 becomes 40 10 20 30.
  EXPECT_EQ(argb_pixels(pixbuf), std::string("\x40\x10\x20\x30\xd0\xa0\xb0\xc0", 8));
  g_object_unref(pixbuf);

  GVariant* pixmaps = g_variant_ref_sink(app_icon_pixmaps());
  // This must stop the test on failure, since the loop reads children 0 to 2 by index.
  ASSERT_EQ(g_variant_n_children(pixmaps), 3u);
  const gint32 sizes[] = {16, 22, 32};
  for (gsize i = 0; i < 3; ++i) {
    gint32 w = 0, h = 0;
    GVariant* data = nullptr;
    // "@ay" hands out the byte array as a variant with its own reference, hence the unref in each
    // round.
    g_variant_get_child(pixmaps, i, "(ii@ay)", &w, &h, &data);
    EXPECT_EQ(w, sizes[i]);
    // Four bytes a pixel without row padding: the 16 pixel icon has 16 * 16 * 4 = 1024 bytes.
    EXPECT_EQ(g_variant_get_size(data), static_cast<gsize>(w * h * 4));
    g_variant_unref(data);
  }
  g_variant_unref(pixmaps);
}
