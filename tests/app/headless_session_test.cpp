// A whole session through the headless host, over HTTP only: the host runs
// as its own process beside the lab's Dovecot, Postfix and keyring, and the
// test is the page. Also the host's refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core_lab.hpp"
#include "json/json_text_reader.hpp"

namespace tolvard::core_test {
namespace {
namespace fs = std::filesystem;

// The servers and the host start once and are shared by the tests here, so accounts or mail left
// by one test are visible to the next.
class Headless : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lab = new MailLab();  // also points SSL_CERT_FILE at the lab CA for the host
    // A child gets its environment when it starts, so this and the lab's certificate setting must
    // both be in place before the host is created.
    setenv("TOLVARD_IDLE_TIMEOUT_MS", "60000", 1);
    host = new HeadlessProcess();
  }
  static void TearDownTestSuite() {
    // The host stops first, while the servers it may be connected to are still up.
    delete host;
    delete lab;
  }
  // EXPECT is used because gtest's ASSERT macros need a function returning void; after a bad
  // status the body is still returned and the test goes on.
  static std::string ok(std::string_view command, std::string_view args) {
    lab::HttpResponse r = host->command(command, args);
    EXPECT_EQ(r.status, 200) << command << ": " << r.body;
    return r.body;
  }
  static MailLab* lab;
  static HeadlessProcess* host;
};
MailLab* Headless::lab = nullptr;
HeadlessProcess* Headless::host = nullptr;

TEST_F(Headless, RefusesRequestsWithoutTheSecretOrFromElsewhere) {
  auto post = [&](std::vector<std::pair<std::string, std::string>> headers) {
    lab::HttpRequest r{"POST", "/command/list_accounts", std::move(headers), "{}"};
    return lab::http_request(host->port(), r).status;
  };
  std::string port = std::to_string(host->port());
  EXPECT_EQ(post({}), 403);
  std::string wrong = host->secret();
  // The replacement always differs from the original character and keeps the length, so the
  // refusal must come from comparing the content.
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  EXPECT_EQ(post({{"X-Tolvard-Secret", wrong}}), 403);
  EXPECT_EQ(post({{"Cookie", "tolvard-secret=" + host->secret()}}), 403);  // commands need the header
  EXPECT_EQ(post({{"X-Tolvard-Secret", host->secret()}, {"Host", "rebound.example:" + port}}), 403);
  // The port is part of an origin, so another port on the same address counts as foreign, while
  // the host's own port is accepted next.
  EXPECT_EQ(post({{"X-Tolvard-Secret", host->secret()}, {"Origin", "http://127.0.0.1:1"}}), 403);
  EXPECT_EQ(post({{"X-Tolvard-Secret", host->secret()}, {"Origin", "http://127.0.0.1:" + port}}), 200);

  auto get = [&](std::string target, std::vector<std::pair<std::string, std::string>> headers) {
    return lab::http_request(host->port(), lab::HttpRequest{"GET", std::move(target), std::move(headers), ""});
  };
  EXPECT_EQ(get("/", {}).status, 403);
  EXPECT_EQ(get("/tolvard-bridge.js", {}).status, 403);
  EXPECT_EQ(get("/events", {}).status, 403);
  EXPECT_EQ(get("/?secret=nope", {}).status, 403);
  // The printed address sets the cookie the page's own requests carry.
  lab::HttpResponse first = get("/?secret=" + host->secret(), {});
  EXPECT_EQ(first.status, 303);
  // HttpOnly keeps scripts in the page from reading the secret out of the cookie.
  EXPECT_NE(first.header("Set-Cookie").find("HttpOnly"), std::string::npos);
  std::string cookie = "tolvard-secret=" + host->secret();
  lab::HttpResponse page = get("/", {{"Cookie", cookie}});
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("/tolvard-bridge.js"), std::string::npos);
  lab::HttpResponse bridge = get("/tolvard-bridge.js", {{"Cookie", cookie}});
  EXPECT_NE(bridge.body.find("__TOLVARD_BRIDGE__"), std::string::npos);
  // The same cookie was accepted just above, so a valid cookie does not help a request the browser
  // marks as cross-site.
  EXPECT_EQ(get("/tolvard-bridge.js", {{"Cookie", cookie}, {"Sec-Fetch-Site", "cross-site"}}).status, 403);
}

TEST_F(Headless, AFullSessionOverHttp) {
  // new-mail arrives on the event stream while the session runs.
  std::atomic<int> new_mail{0};
  std::atomic<bool> stop{false};
  // The stream has its own thread because it must stay open while the commands below run; the two
  // sides share only the atomics.
  std::thread events([&] {
    lab::HttpRequest r{"GET", "/events", {{"Cookie", "tolvard-secret=" + host->secret()}}, ""};
    std::string seen;
    lab::http_stream(host->port(), r, [&](const std::string& data) {
      // An event may arrive split over several chunks, so the data is collected before searching.
      seen += data;
      for (std::size_t at; (at = seen.find("event: new-mail\ndata: \"alice@tolvard.test\"\n\n")) != std::string::npos;) {
        ++new_mail;
        // Dropping everything through the first character of the match is enough to keep the same
        // event from being counted twice; what remains of it no longer matches.
        seen.erase(0, at + 1);
      }
      return !stop.load();
    });
  });

  // The refused login comes first, and the same address is added right after it, so the failure
  // must not block a later attempt.
  lab::HttpResponse wrong = host->command("add_account", lab->add_args(lab->account(), "wrong"));
  EXPECT_EQ(wrong.status, 400);
  EXPECT_TRUE(wrong.body.starts_with("登录失败")) << wrong.body;
  AccountConfig account = lab->account();
  // With this on, each send leaves a copy in Sent, which the count near the end relies on.
  account.save_sent_copy = true;
  ok("add_account", lab->add_args(account, alice_password));
  EXPECT_NE(ok("list_accounts", "{}").find("\"id\":\"alice@tolvard.test\""), std::string::npos);

  // A message delivered through Postfix ends the watcher's IDLE wait (the
  // wait's own time-out is a minute here).
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the watcher is idling
  EXPECT_EQ(ok("send_mail", R"({"accountId":"alice@tolvard.test","out":{"to":"alice@tolvard.test","cc":"","bcc":"",
      "subject":"to myself","text":"x","attachments":[]}})"), "null");
  // At most 400 * 50 ms = 20 s, well under the 60 s IDLE time-out, so the event must come from the
  // delivery and not from the wait running out.
  for (int i = 0; i < 400 && new_mail.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GT(new_mail.load(), 0);
  // This message goes straight into the mailbox after the first has arrived, which fixes the order
  // checked below: the later arrival is listed first.
  lab->dovecot->put_message(alice, "INBOX", test_message("hello", "季度报告.pdf"));

  JsonValue inbox = json::parse_json(ok("fetch_folder", R"({"accountId":"alice@tolvard.test","folder":"inbox"})")).value();
  ASSERT_EQ(inbox.size(), 2u);
  EXPECT_EQ(inbox[0]["subject"], "hello");
  EXPECT_EQ(inbox[1]["subject"], "to myself");
  std::string hello_uid = std::to_string(inbox[0]["uid"].get<std::uint32_t>());
  std::string world_uid = std::to_string(inbox[1]["uid"].get<std::uint32_t>());
  // A null accountId names no particular account. Only "hello" matches, since the other message
  // has neither the word nor an attachment.
  JsonValue found = json::parse_json(ok("search_mails", R"({"query":"hello","accountId":null,"hasAttachment":true})")).value();
  ASSERT_EQ(found.size(), 1u);

  EXPECT_EQ(ok("set_flag", R"({"accountId":"alice@tolvard.test","folder":"inbox","uid":)" + hello_uid +
                               R"(,"flag":"seen","on":true})"),
            "null");
  // The order in which the lab lists messages is not assumed, so either one may carry S, the
  // Maildir letter for seen.
  EXPECT_EQ(lab->dovecot->messages(alice, "INBOX")[0].flags.find('S') != std::string::npos ||
                lab->dovecot->messages(alice, "INBOX")[1].flags.find('S') != std::string::npos,
            true);

  fs::create_directories(fs::path(std::getenv("HOME")) / "Downloads");
  std::string saved = ok("download_attachment", R"({"accountId":"alice@tolvard.test","folder":"inbox","index":0,"uid":)" +
                                                    hello_uid + "}");
  // The host inherited this process's HOME, so both build the same path. The name has no number,
  // so the folder must not already hold a file called that.
  EXPECT_EQ(saved, "\"" + (fs::path(std::getenv("HOME")) / "Downloads" / "季度报告.pdf").string() + "\"");

  // This removes "to myself", so the one message left is "hello".
  EXPECT_EQ(ok("delete_mail", R"({"accountId":"alice@tolvard.test","folder":"inbox","uid":)" + world_uid + "}"), "null");
  EXPECT_EQ(lab->dovecot->messages(alice, "INBOX").size(), 1u);

  // The same object is saved as a draft and then sent; its draft_id, s1, matches the draftId of
  // the save, which lets the send remove that draft.
  const char* out = R"({"to":"bob@tolvard.test","cc":"","bcc":"","subject":"回复","text":"好的","attachments":[],"draft_id":"s1"})";
  EXPECT_EQ(ok("save_draft", std::string(R"({"accountId":"alice@tolvard.test","draftId":"s1","out":)") + out + "}"), "null");
  EXPECT_EQ(lab->dovecot->messages(alice, "Drafts").size(), 1u);
  EXPECT_EQ(ok("send_mail", std::string(R"({"accountId":"alice@tolvard.test","out":)") + out + "}"), "null");
  EXPECT_EQ(lab->dovecot->messages(alice, "Drafts").size(), 0u);  // the sent draft is gone
  // One copy is from "to myself" and one from this reply; deleting the first from the inbox left
  // its Sent copy alone.
  EXPECT_EQ(lab->dovecot->messages(alice, "Sent").size(), 2u);
  EXPECT_TRUE(lab->postfix->wait_until_delivered());

  // The account goes at the end, so the shared host is left with an empty list.
  EXPECT_EQ(ok("remove_account", R"({"id":"alice@tolvard.test"})"), "null");
  EXPECT_EQ(ok("list_accounts", "{}"), "[]");
  stop = true;
  // The stream ends at the next keep-alive or event; do not wait for it.
  events.detach();
}

}  // namespace
}  // namespace tolvard::core_test
