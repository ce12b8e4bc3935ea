// The page's side of the window, driven through WebKitWebDriver: the bridge
// and its isolation from frames, notifications to the desktop, blocked
// remote content, the navigation policy, persistent local storage, the
// close-to-tray switch and the emoji font.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "json/json_text_reader.hpp"
#include "request_counter.hpp"
#include "tray_host.hpp"
#include "webdriver_session.hpp"
#include "x11_windows.hpp"

using namespace tolvard;
using namespace tolvard::testkit;
using namespace std::chrono_literals;

namespace {

// The folder is made once per object. Two sessions given the same object share their data, as a
// restart of the client would, while separate objects start from nothing.
struct UserFolders {
  std::string root = make_folder("user");
  std::map<std::string, std::string> env() const {
    return {{"XDG_DATA_HOME", root + "/data"}, {"XDG_CACHE_HOME", root + "/cache"}, {"HOME", root}};
  }
  std::string status_file() const { return root + "/status"; }
};

// The client's exit status, once the wrapper wrote it.
std::optional<int> exit_status(const std::string& file, std::chrono::milliseconds limit = 20s) {
  // Stays empty when the time runs out, so a comparison with 0 fails for a client that never ended
  // as well as for one that ended with an error.
  std::optional<int> status;
  eventually(
      [&] {
        std::string text = read_file(file);
        // An empty text means that no status is there yet; atoi would turn it into 0 and report a
        // clean exit.
        if (text.empty()) return false;
        status = std::atoi(text.c_str());
        return true;
      },
      limit);
  return status;
}

// These two build the exact shapes that await_promise returns, so a whole outcome is compared at
// once: ok(nullptr) also matches a promise that resolved with undefined.
JsonValue ok(const JsonValue& v) { return JsonValue{{"ok", true}, {"value", v}}; }
JsonValue rejected(const std::string& text) { return JsonValue{{"ok", false}, {"error", text}}; }

// Googletest builds a new fixture for each test, so each one gets a client of its own with empty
// folders. folders_ stands before driver_ and is therefore destroyed after the session has ended.
class Page : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = std::make_unique<WebDriverSession>(folders_.env(), folders_.status_file());
    driver_->wait_for_page();
  }
  WebDriverSession& page() { return *driver_; }

  UserFolders folders_;
  std::unique_ptr<WebDriverSession> driver_;
};

}  // namespace

TEST_F(Page, BridgeCallsSettleWithRepliesAndErrorTexts) {
  EXPECT_EQ(page().await_promise("window.__TOLVARD_BRIDGE__.invoke('list_accounts')"), ok(JsonValue::array()));
  // Command names are case-sensitive: the same name with a capital L is rejected as unknown, and
  // the error repeats it as it was sent.
  EXPECT_EQ(page().await_promise("window.__TOLVARD_BRIDGE__.invoke('List_accounts', {})"),
            rejected("Command List_accounts not found"));
  EXPECT_EQ(page().await_promise("window.__TOLVARD_BRIDGE__.invoke('set_close_to_tray', {})"),
            rejected("invalid args `on` for command `set_close_to_tray`: command set_close_to_tray missing required "
                     "key on"));
  // An argument the command does not know is ignored, unlike a missing one.
  EXPECT_EQ(page().await_promise("window.__TOLVARD_BRIDGE__.invoke('set_close_to_tray', {on: true, extra: 1})"),
            ok(nullptr));
  // Many calls at once each settle with their own reply.
  EXPECT_EQ(page().await_promise("Promise.all([...Array(25).keys()].map((i) => i % 2 ? "
                                 "window.__TOLVARD_BRIDGE__.invoke('list_accounts') : "
                                 "window.__TOLVARD_BRIDGE__.invoke('nope' + i).catch((e) => e)))"
                                 ".then((r) => r.filter((x, i) => i % 2 ? JSON.stringify(x) === '[]' : "
                                 "x === 'Command nope' + i + ' not found').length)"),
            ok(25));
}

TEST_F(Page, PageFilesArriveWithTypesTheStrictChecksAccept) {
  // Module scripts ran (the bridge and page are there); every style sheet applied.
  EXPECT_EQ(page().execute("return [...document.querySelectorAll('link[rel=stylesheet]')]"
                           ".every((l) => l.sheet && l.sheet.cssRules.length > 0);"),
            true);
  EXPECT_EQ(page().execute("return document.characterSet;"), "UTF-8");
}

// In these checks typeof gets the result of an && chain, so it says "undefined" whichever link is
// missing first: webkit, messageHandlers or the handler itself.
TEST_F(Page, NoFrameAndNoPageScriptReachesTheMessageHandler) {
  // The page's own world sees only the bridge object.
  EXPECT_EQ(page().execute("return typeof (window.webkit && window.webkit.messageHandlers && "
                           "window.webkit.messageHandlers.tolvard);"),
            "undefined");
  // A child frame (reachable by script from the top, unlike the page's
  // sandboxed mail frame) gets neither the bridge nor the handler.
  JsonValue seen = page().execute_async(R"JS(
    const done = arguments[arguments.length - 1];
    const f = document.createElement('iframe');
    f.onload = () => {
      const w = f.contentWindow;
      done({bridge: typeof w.__TOLVARD_BRIDGE__,
            handler: typeof (w.webkit && w.webkit.messageHandlers && w.webkit.messageHandlers.tolvard)});
    };
    f.src = 'about:blank';
    document.body.appendChild(f);
  )JS");
  EXPECT_EQ(seen, (JsonValue{{"bridge", "undefined"}, {"handler", "undefined"}}));
  // Inline script is refused by the page's policy in every frame.
  EXPECT_EQ(page().execute_async(R"JS(
    const done = arguments[arguments.length - 1];
    window.__inlineRan = false;
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true';
    document.body.appendChild(s);
    setTimeout(() => done(window.__inlineRan), 200);
  )JS"),
            false);
}

TEST_F(Page, MailBodyFrameLoadsNothingRemoteAndRunsNoScript) {
  // Declared before the body is built because its port goes into each remote address. Every probe
  // has its own path apart from the preconnect, which has none, so the request lines printed on a
  // failure tell which element got through.
  RequestCounter counter;
  std::string remote = "http://127.0.0.1:" + std::to_string(counter.port());
  // The page's mail frame: sandboxed without scripts, with its own policy.
  std::string body =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; style-src "
      "'unsafe-inline'\">"
      "<meta http-equiv=\"refresh\" content=\"0; url=" + remote + "/refresh\">"
      "<p>hello</p><img src=\"" + remote + "/img.png\"><img src=\"x\" onerror=\"fetch('" + remote + "/onerror')\">"
      "<script src=\"" + remote + "/ext.js\"></script><script>fetch('" + remote + "/inline')</script>"
      "<svg onload=\"fetch('" + remote + "/svg')\"></svg><div style=\"background:url(" + remote + "/bg.png)\">x</div>"
      "<link rel=\"stylesheet\" href=\"" + remote + "/s.css\">"
      "<link rel=\"preconnect\" href=\"" + remote + "\"><link rel=\"preload\" as=\"image\" href=\"" + remote +
      "/preload.png\"><link rel=\"prefetch\" href=\"" + remote + "/prefetch\">"
      "<form action=\"" + remote + "/form\"><button id=\"submit\">go</button></form>"
      "<a id=\"link\" href=\"" + remote + "/link\" ping=\"" + remote + "/ping\">link</a>";
  // The sandbox leaves out allow-scripts, so scripts and on... handlers stay off;
  // allow-same-origin only keeps the page's origin. The body travels as a script argument, which
  // spares quoting it inside the JavaScript text.
  page().execute(R"JS(
    const f = document.createElement('iframe');
    f.id = 'mail';
    f.setAttribute('sandbox', 'allow-same-origin');
    f.srcdoc = arguments[0];
    document.body.appendChild(f);
  )JS",
                 JsonValue::array({body}));
  // That nothing happens cannot be polled for, so the test gives a load time to show up before it
  // reads the counters.
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(counter.count(), 0) << counter.seen();
  EXPECT_EQ(counter.connections(), 0);

  // Following the mail's link or form by a click or by keyboard loads nothing.
  page().enter_frame(page().find("#mail"));
  // Element references belong to the document they were found in, so the link and the button are
  // looked up after entering the frame.
  page().click(page().find("#link"));
  // WebDriver names special keys by private code points: U+E007 in UTF-8 is the three bytes EE 80
  // 87. The link is followed once by mouse and once by key.
  page().send_keys(page().find("#link"), "\xee\x80\x87");  // Enter
  page().click(page().find("#submit"));
  page().leave_frame();
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(counter.count(), 0) << counter.seen();
  EXPECT_EQ(counter.connections(), 0);
  // The counter cannot tell whether the top window itself was moved, so its address is checked
  // too.
  EXPECT_EQ(page().url(), "app://main/index.html");
}

// The empty folder shows 📭: drawn with the page's fonts, a colour emoji has
// pixels of colour, a missing glyph's box only black ones.
TEST_F(Page, EmojiAreDrawnInColour) {
  // Counts the pixels whose strongest and weakest channels lie more than 40 apart. A pixel of
  // (200, 60, 50) has a spread of 150 and counts; black text has a spread of 0 at any
  // transparency, so its smoothed edges do not. More than 50 of the 4096 pixels must count, so a
  // few stray ones are not enough.
  JsonValue coloured = page().execute(R"JS(
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 64;
    const g = canvas.getContext('2d');
    g.font = '48px ' + getComputedStyle(document.body).fontFamily;
    g.textBaseline = 'top';
    g.fillStyle = '#000';
    g.fillText('\u{1F4ED}', 4, 4);
    const data = g.getImageData(0, 0, 64, 64).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i + 3] > 0 && Math.max(data[i], data[i + 1], data[i + 2]) - Math.min(data[i], data[i + 1], data[i + 2]) > 40) n++;
    }
    return n;
  )JS");
  EXPECT_GT(coloured.get<int>(), 50);
}

TEST_F(Page, TopFrameNavigatesNowhereElseAndOpensNoWindows) {
  RequestCounter counter;
  std::string remote = "http://127.0.0.1:" + std::to_string(counter.port()) + "/";
  // A refused window.open returns null; a window object here would mean that a second view was
  // made.
  EXPECT_EQ(page().execute("return window.open(arguments[0]) === null;", JsonValue::array({remote})), true);
  page().execute("location.href = arguments[0];", JsonValue::array({remote}));
  // The first navigation gets time to play out, since a second one started at once could cancel it
  // before it reached the server.
  std::this_thread::sleep_for(1000ms);
  // A file address never touches the counter, so the address check at the end is what covers this
  // case.
  page().execute("location.href = 'file:///etc/hostname';");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(counter.count(), 0) << counter.seen();
  EXPECT_EQ(counter.connections(), 0);
  EXPECT_EQ(page().url(), "app://main/index.html");
}

TEST_F(Page, NotificationsReachTheDesktopEscapedForMarkupServers) {
  std::string record = make_folder("notify") + "/shown";
  // The capability list is part of the setup: a server that announces body-markup reads the body
  // as markup, so plain text has to arrive there escaped.
  ChildProcess server({"/usr/bin/python3", tests_dir() + "/fake_notification_server.py", record, "body,body-markup"},
                      test_root() + "/notify.log");
  // The server must be up before the page asks or shows anything, or the notifications would have
  // no one to record them.
  ASSERT_TRUE(eventually([&] { return g_file_test((record + ".ready").c_str(), G_FILE_TEST_EXISTS); }));

  EXPECT_EQ(page().await_promise("window.__TOLVARD_BRIDGE__.notification.permission()"), ok("granted"));
  EXPECT_EQ(page().await_promise("window.__TOLVARD_BRIDGE__.notification.requestPermission()"), ok("granted"));
  EXPECT_EQ(page().execute("return Notification.permission;"), "granted");
  // One notification goes through the bridge and one through the standard Notification class; both
  // have to end up at the same server.
  page().await_promise("window.__TOLVARD_BRIDGE__.notification.show('3 封新邮件', '张三：<2025> 报价 & 合同')");
  page().execute("new Notification('李四', {body: 'a<b'});");

  std::vector<JsonValue> shown;
  ASSERT_TRUE(eventually([&] {
    // Each poll reads the record from its start, so the results of the last poll are dropped
    // first.
    shown.clear();
    std::string text = read_file(record);
    // Only lines that end in a newline are parsed. A last line still being written is left for the
    // next poll instead of being read half done.
    for (std::size_t pos = 0, eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1)
      if (auto v = json::parse_json(text.substr(pos, eol - pos))) shown.push_back(*v);
    return shown.size() == 2;
  }));
  // The summary is plain text and arrives as it was given, while in the body the angle brackets
  // and the ampersand are replaced by entities.
  EXPECT_EQ(shown[0]["summary"], "3 封新邮件");
  EXPECT_EQ(shown[0]["body"], "张三：&lt;2025&gt; 报价 &amp; 合同");
  EXPECT_EQ(shown[0]["app"], "Tolvard Mail");
  EXPECT_EQ(shown[1]["summary"], "李四");
  EXPECT_EQ(shown[1]["body"], "a&lt;b");
}

TEST(PageLifetime, LocalStorageSurvivesARestart) {
  UserFolders folders;
  {
    WebDriverSession first(folders.env(), folders.status_file());
    first.wait_for_page();
    first.execute("localStorage.setItem('tolvard-mail.settings', JSON.stringify({theme: 'dark'}));");
    // Ending the session explicitly, and not through the destructor, lets the exit status be
    // checked while the scope is still open. Status 0 shows that the client shut down in order and
    // did not crash after the write.
    first.end();  // the window closes right after the write
    ASSERT_EQ(exit_status(folders.status_file()), 0);
  }
  // Removes the first run's status, so that the file can speak only for the second client.
  g_unlink(folders.status_file().c_str());
  // The same folders object gives the same data folder, which is where the stored value has to
  // come from; with new folders the read would give null.
  WebDriverSession second(folders.env(), folders.status_file());
  second.wait_for_page();
  EXPECT_EQ(second.execute("return localStorage.getItem('tolvard-mail.settings');"), "{\"theme\":\"dark\"}");
}

TEST(PageLifetime, CloseWithCloseToTrayOffEndsWithStatusZero) {
  UserFolders folders;
  WebDriverSession page(folders.env(), folders.status_file());
  page.wait_for_page();
  // The page pushes its stored choice at start, as after the user turned it off.
  page.execute("localStorage.setItem('tolvard-mail.settings', JSON.stringify({closeToTray: false})); location.reload();");
  // Without this pause wait_for_page could still find the old document, which is complete too, and
  // return before the reload began.
  std::this_thread::sleep_for(500ms);
  page.wait_for_page();
  // Leaves time for the stored choice to get from the page to the client; a close request that
  // came earlier would meet the default setting.
  std::this_thread::sleep_for(500ms);
  X11Display x;
  std::optional<WindowFacts> w;
  ASSERT_TRUE(eventually([&] { return (w = x.find("Tolvard Mail")) && w->mapped; }));
  // The close comes from the X side, as from a window's close button. The WebDriver session is
  // still open, so it is the client itself that has to quit.
  x.request_close(w->id);
  EXPECT_EQ(exit_status(folders.status_file()), 0);
}

TEST(PageFocus, ShowingTheWindowFromTheTrayFocusesThePage) {
  // Focus needs a window manager: under a bare X server no window is ever active.
  ChildProcess wm({"/usr/bin/openbox"}, test_root() + "/openbox.log");
  // Runs before the client starts, so that a watcher is there for the client to register its tray
  // item with.
  auto watcher = start_tray_watcher();
  TrayHost tray;
  UserFolders folders;
  WebDriverSession page(folders.env(), folders.status_file());
  page.wait_for_page();
  std::string item = tray.registered_item();
  ASSERT_FALSE(item.empty());
  X11Display x;
  std::optional<WindowFacts> w;
  ASSERT_TRUE(eventually([&] { return (w = x.find("Tolvard Mail")) && w->mapped; }));

  // The counter lives in the page and survives the hiding, because closing to the tray keeps the
  // page alive. It is set just before the close, so focus events from the start do not count.
  page.execute("window.__focusEvents = 0; window.addEventListener('focus', () => window.__focusEvents++);");
  x.request_close(w->id);
  // The window has to be hidden first: a window that is still shown and focused could get no new
  // focus event from the tray.
  ASSERT_TRUE(eventually([&] { return !x.find("Tolvard Mail")->mapped; }));
  tray.item_call(item, "Activate", g_variant_new("(ii)", 0, 0));
  // Any number of focus events will do, as the window manager may move the focus more than once
  // while the window appears.
  EXPECT_TRUE(eventually([&] { return page.execute("return window.__focusEvents;") != 0; }, 10s));
}
