// Every command through the dispatcher, against the lab's Dovecot and
// Postfix and a throw-away keyring (run under with-keyring.sh, which also
// gives the program its own HOME and XDG folders).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "account_commands.hpp"
#include "accounts_file.hpp"
#include "byte_relay.hpp"
#include "core_lab.hpp"
#include "folder_fetch.hpp"
#include "lab_dir.hpp"
#include "mail_cache.hpp"
#include "json/json_text_reader.hpp"
#include "password_entry.hpp"
#include "store.hpp"
#include "watcher.hpp"

namespace tolvard::core_test {
namespace {
namespace fs = std::filesystem;

// Collects what the app emits. Watcher threads add to it while a test reads, so got must be used
// with the mutex held.
struct Events {
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> got;
  std::size_t count() {
    std::lock_guard lock(mutex);
    return got.size();
  }
};

// One app and one set of servers serve the whole suite, so accounts, mailboxes and cached mails
// carry over from test to test. A test that needs an empty mailbox or a missing password relies on
// what the ones before it cleaned up.
class Core : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lab = new MailLab();
    events = new Events();
    SetupOptions options;
    // Called from the app's threads, hence the lock. The name and payload are views, so they are
    // copied into strings before the call returns.
    options.emit = [](std::string_view name, std::string_view payload) {
      std::lock_guard lock(events->mutex);
      events->got.emplace_back(name, payload);
    };
    // Short waits let a stopped watcher notice its flag soon; the tests below wait for that to
    // happen.
    options.timings.idle_timeout = std::chrono::milliseconds(1500);
    options.timings.backoff_step = std::chrono::milliseconds(100);
    auto made = setup_app(std::move(options));
    ASSERT_TRUE(made) << made.error();
    // The app passes to a plain static pointer, so TearDownTestSuite has to delete it. It does so
    // before the lab, while the servers the app talks to still exist.
    app = made->release();
  }
  static void TearDownTestSuite() {
    delete app;
    delete lab;
  }
  static fs::path data_dir() { return app->data_folder.ensure().value(); }

  // Goes through the real command, login included. It may be called while the account is present,
  // since adding it again replaces the entry.
  void add_alice() {
    auto added = call(*app, "add_account", lab->add_args(lab->account(), alice_password));
    ASSERT_TRUE(added) << added.error();
  }

  static MailLab* lab;
  static App* app;
  static Events* events;
};
MailLab* Core::lab = nullptr;
App* Core::app = nullptr;
Events* Core::events = nullptr;

// Checks 20 times a second, so the default allows 400 checks over about 20 seconds, and once more
// after the last sleep. A condition met early returns at once.
bool eventually(const std::function<bool()>& ok, int seconds = 20) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ok();
}

// Returns a shared copy of the flag, or null when no watcher is registered. The copy counts
// towards use_count(), which tests use to see when the watcher's thread has let go.
StopFlag watcher_flag(App& app, const std::string& id) {
  std::lock_guard lock(app.watchers->lock);
  auto found = app.watchers->by_account.find(id);
  return found == app.watchers->by_account.end() ? nullptr : found->second;
}

// Command names must match exactly, in case and without a trailing space. "nobody" has no account,
// yet a wrong uid or limit is reported first; the unknown account shows up once the arguments are
// complete.
TEST_F(Core, ArgumentErrorsComeBeforeAnyWork) {
  struct Case {
    const char* command;
    const char* args;
    const char* error;
  } cases[] = {
      {"Set_flag", "{}", "Command Set_flag not found"},
      {"list_accounts ", "{}", "Command list_accounts  not found"},
      {"set_close_to_tray", "{}",
       "invalid args `on` for command `set_close_to_tray`: command set_close_to_tray missing required key on"},
      {"set_flag", R"({"accountId":"nobody","folder":"inbox","uid":"5","flag":"seen","on":true})",
       "invalid args `uid` for command `set_flag`: invalid type: string \"5\", expected u32"},
      {"fetch_folder", R"({"accountId":"nobody","folder":"inbox","limit":-1})",
       "invalid args `limit` for command `fetch_folder`: invalid value: integer `-1`, expected u32"},
      {"download_attachment", R"({"accountId":"a","folder":"inbox","uid":1,"index":-1})",
       "invalid args `index` for command `download_attachment`: invalid value: integer `-1`, expected usize"},
      {"search_mails", R"({"query":"x"})",
       "invalid args `hasAttachment` for command `search_mails`: command search_mails missing required key "
       "hasAttachment"},
      {"add_account", R"({"password":"x"})",
       "invalid args `config` for command `add_account`: command add_account missing required key config"},
      {"fetch_folder", R"({"accountId":"nobody","folder":"inbox"})", "账号不存在"},
      {"discard_draft", R"({"accountId":"nobody","draftId":"d1"})", "账号不存在"},
      {"open_draft", R"({"accountId":"nobody","folder":"drafts"})",
       "invalid args `uid` for command `open_draft`: command open_draft missing required key uid"},
      {"open_draft", R"({"accountId":"nobody","folder":"drafts","uid":3})", "账号不存在"},
  };
  for (auto& c : cases) {
    auto r = call(*app, c.command, c.args);
    ASSERT_FALSE(r) << c.command;
    EXPECT_EQ(r.error(), c.error) << c.command;
  }
  // The failed call above, without its key, must not have changed the setting.
  EXPECT_TRUE(app->close_to_tray.on.load());
  EXPECT_EQ(call(*app, "set_close_to_tray", R"({"on":false})").value(), "null");
  EXPECT_FALSE(app->close_to_tray.on.load());
  // Besides showing that unneeded arguments are ignored, the empty list confirms that the failed
  // calls stored no account.
  EXPECT_EQ(call(*app, "list_accounts", R"({"accountId":"ignored"})").value(), "[]");
}

TEST_F(Core, AddAccountStoresOnlyWhatTheServersAccept) {
  // A refused login must leave no trace, so both the list and the keyring are checked afterwards.
  auto wrong = call(*app, "add_account", lab->add_args(lab->account(), "wrong"));
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().starts_with("登录失败")) << wrong.error();
  EXPECT_EQ(call(*app, "list_accounts").value(), "[]");
  EXPECT_FALSE(read_password(alice));

  auto added = call(*app, "add_account", lab->add_args(lab->account(), alice_password));
  ASSERT_TRUE(added) << added.error();
  EXPECT_NE(added->find("\"save_sent_copy\":false"), std::string::npos);
  EXPECT_EQ(read_password(alice).value().view(), alice_password);
  StopFlag first = watcher_flag(*app, alice);
  ASSERT_TRUE(first);

  // Re-adding replaces the entry, moves it last and keeps the running watcher.
  AccountConfig other = lab->account(bob);
  // Bob is added so that a change of order can be seen: the list goes from Alice, Bob to Bob,
  // Alice when Alice is added again.
  ASSERT_TRUE(call(*app, "add_account", lab->add_args(other, "b")));
  AccountConfig renamed = lab->account();
  renamed.name = "Alice Two";
  ASSERT_TRUE(call(*app, "add_account", lab->add_args(renamed, alice_password)));
  auto accounts = load_accounts(app->data_folder).value();
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].id, bob);
  EXPECT_EQ(accounts[1].name, "Alice Two");
  // Compares pointers, not values: the same flag object means no second watcher took the first
  // one's place.
  EXPECT_EQ(watcher_flag(*app, alice), first);

  ASSERT_EQ(call(*app, "remove_account", R"({"id":"bob@tolvard.test"})").value(), "null");
}

TEST_F(Core, FetchFlagDeleteAndSearchKeepServerAndCacheInStep) {
  add_alice();
  lab->dovecot->put_message(alice, "INBOX", test_message("first"));
  lab->dovecot->put_message(alice, "INBOX", test_message("second"));
  lab->dovecot->put_message(alice, "INBOX", test_message("third"));

  // A null limit counts as no limit, and the mails come back newest first.
  auto fetched = call(*app, "fetch_folder", R"({"accountId":"alice@tolvard.test","folder":"inbox","limit":null})");
  ASSERT_TRUE(fetched) << fetched.error();
  JsonValue items = json::parse_json(*fetched).value();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]["account"], alice);
  EXPECT_EQ(items[0]["subject"], "third");
  std::uint32_t newest = items[0]["uid"].get<std::uint32_t>();

  // The cache keeps `account` empty; cached_folder fills it in again.
  sqlite3* db = nullptr;
  // Opens the app's database file through a connection of its own, to see the stored row before
  // the program fills in the account.
  ASSERT_EQ(sqlite3_open((data_dir() / "cache.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT json FROM mails LIMIT 1", -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).find("\"account\":\"\""),
            std::string::npos);
  sqlite3_finalize(st);
  auto cached = call(*app, "cached_folder", R"({"accountId":"alice@tolvard.test","folder":"inbox"})");
  // The cached reply must equal the fetched one to the byte, so the page can show either.
  EXPECT_EQ(cached.value(), *fetched);

  std::string uid = std::to_string(newest);
  // The uid is added as the last key, so the closing brace can follow the number.
  ASSERT_EQ(call(*app, "set_flag",
                 R"({"accountId":"alice@tolvard.test","folder":"inbox","flag":"flagged","on":true,"uid":)" + uid + "}")
                .value(),
            "null");
  // No fetch happens in between, so the star found here was put in the cache by set_flag itself.
  auto starred = json::parse_json(call(*app, "search_mails", R"({"query":"third","hasAttachment":false})").value());
  ASSERT_EQ(starred->size(), 1u);
  EXPECT_EQ((*starred)[0]["starred"], true);
  // "deleted" is a flag IMAP knows, but set_flag refuses it; mails are removed through
  // delete_mail.
  auto bad_flag = call(*app, "set_flag",
                       R"({"accountId":"alice@tolvard.test","folder":"inbox","flag":"deleted","on":true,"uid":1})");
  EXPECT_FALSE(bad_flag);

  ASSERT_EQ(call(*app, "delete_mail", R"({"accountId":"alice@tolvard.test","folder":"inbox","uid":)" + uid + "}")
                .value(),
            "null");
  // Deleting moves the mail: the inbox goes from three messages to two and Trash gains one. The
  // cached folder has to follow without a new fetch.
  EXPECT_EQ(lab->dovecot->messages(alice, "INBOX").size(), 2u);
  EXPECT_EQ(lab->dovecot->messages(alice, "Trash").size(), 1u);
  EXPECT_EQ(json::parse_json(call(*app, "cached_folder", R"({"accountId":"alice@tolvard.test","folder":"inbox"})")
                                 .value())
                ->size(),
            2u);

  // A cache write that fails after a good fetch replies the cache's text
  // and leaves the cache as it was.
  char* message = nullptr;
  // The trigger makes inserts into mails fail, also on the app's connection, because it is stored
  // in the database. Its message becomes the tail of the error text.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER no_insert BEFORE INSERT ON mails BEGIN SELECT RAISE(ABORT, 'disk says no'); END",
                         nullptr, nullptr, &message),
            SQLITE_OK);
  lab->dovecot->put_message(alice, "INBOX", test_message("fourth"));
  auto refused = call(*app, "fetch_folder", R"({"accountId":"alice@tolvard.test","folder":"inbox"})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "本地缓存错误：disk says no");
  // The trigger would stay in the file and break cache writes in later tests.
  sqlite3_exec(db, "DROP TRIGGER no_insert", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  // The server holds three messages by now. A count of two shows that the old rows survived; 0
  // would mean they were cleared before the insert failed.
  EXPECT_EQ(json::parse_json(call(*app, "cached_folder", R"({"accountId":"alice@tolvard.test","folder":"inbox"})")
                                 .value())
                ->size(),
            2u);
}

TEST_F(Core, AnUnchangedFolderIsSyncedWithoutItsMessages) {
  // Through a relay that counts what Dovecot sends for this account.
  lab::ByteRelay relay(lab->dovecot->imaps_port());
  AccountConfig counted = lab->account(bob);
  // The app reaches the mailbox through the relay, while put_message does not use the account's
  // port.
  counted.imap_port = relay.port();
  ASSERT_TRUE(call(*app, "add_account", lab->add_args(counted, "b")));
  // Large bodies make the byte counts clear: the commands around a sync are small next to 30,000
  // bytes.
  const std::string body(30000, 'x');
  for (const char* subject : {"j1", "j2", "j3"}) lab->dovecot->put_message(bob, "Junk", test_message(subject) + body + "\r\n");
  const char* args = R"({"accountId":"bob@tolvard.test","folder":"junk"})";

  auto first = call(*app, "fetch_folder", args);
  ASSERT_TRUE(first) << first.error();
  // Forgets the traffic of the first fetch, so the next count covers the second sync alone.
  relay.reset();
  EXPECT_EQ(call(*app, "fetch_folder", args).value(), *first);
  // Less than a single body came over, so none of the three messages was sent again.
  EXPECT_LT(relay.from_server(), body.size());

  // A new message costs its own bytes; the reply is the whole fetch's.
  lab->dovecot->put_message(bob, "Junk", test_message("j4") + body + "\r\n");
  relay.reset();
  auto second = call(*app, "fetch_folder", args);
  ASSERT_TRUE(second) << second.error();
  // Between one and two bodies, 30,000 to 60,000 bytes: the new message came once and the other
  // three stayed on the server.
  EXPECT_GT(relay.from_server(), body.size());
  EXPECT_LT(relay.from_server(), 2 * body.size());
  // Reads the whole folder straight from Dovecot, without the relay or the cache, as the
  // reference. The account is filled in by hand so that the JSON can match the command's reply.
  auto whole = fetch_folder_blocking(lab->account(bob), "b", "junk", std::nullopt).value();
  for (MailItem& m : whole) m.account = bob;
  EXPECT_EQ(*second, mail_items_json(whole));
  EXPECT_EQ(call(*app, "cached_folder", args).value(), *second);
  ASSERT_EQ(call(*app, "remove_account", R"({"id":"bob@tolvard.test"})").value(), "null");
}

TEST_F(Core, AFetchThatEndsAfterTheAccountWasRemovedWritesNothing) {
  add_alice();
  lab->dovecot->put_message(alice, "Junk", test_message("late"));
  // The cache stays locked while the fetch runs; meanwhile the account
  // leaves the list, as remove_account does before it clears the cache.
  std::promise<void> locked, release;
  // Holds the store from a second thread. The first promise tells the test that the connection is
  // taken, the second lets the thread go.
  std::thread holder([&] {
    app->store->with_connection([&](sqlite3*) {
      locked.set_value();
      release.get_future().wait();
      return 0;
    });
  });
  locked.get_future().wait();
  std::promise<Result<std::string>> reply;
  // Dispatched with a callback because the reply cannot come while the store is held: waiting for
  // it here would keep release from being set.
  dispatch_command(*app, "fetch_folder",
                   CommandArgs(json::parse_json(R"({"accountId":"alice@tolvard.test","folder":"junk"})").value()),
                   [&](Result<std::string> r) { reply.set_value(std::move(r)); });
  // Long enough for the future to have looked the account up.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Changes the list alone. The full remove_account also clears the cache and would wait for the
  // store that the other thread holds.
  ASSERT_TRUE(update_accounts(app->data_folder, [](std::vector<AccountConfig>& accounts) -> Result<void> {
    std::erase_if(accounts, [](const AccountConfig& a) { return a.id == alice; });
    return {};
  }));
  release.set_value();
  holder.join();
  auto fetched = reply.get_future().get();
  // The fetch itself still succeeds and hands over its mail; what must not happen is the write to
  // the cache, which would bring back mails of a removed account.
  ASSERT_TRUE(fetched) << fetched.error();
  EXPECT_NE(fetched->find("late"), std::string::npos);
  EXPECT_EQ(call(*app, "cached_folder", R"({"accountId":"alice@tolvard.test","folder":"junk"})").value(), "[]");
  EXPECT_EQ(call(*app, "search_mails", R"({"query":"late","hasAttachment":false})").value(), "[]");
  ASSERT_EQ(call(*app, "remove_account", R"({"id":"alice@tolvard.test"})").value(), "null");
  // Empties the Junk mailbox on disk, in both Maildir folders that hold delivered messages. The
  // download test below expects to find exactly one message there.
  for (const char* sub : {"cur", "new"}) {
    for (const auto& e : fs::directory_iterator(lab->dovecot->mailbox_dir(alice, "Junk") / sub)) fs::remove(e.path());
  }
}

TEST_F(Core, DownloadsNeverOverwriteLikeNamedFiles) {
  add_alice();
  // The colon in the attachment's name is replaced by an underscore in the saved file.
  lab->dovecot->put_message(alice, "Junk", test_message("withfile", "re:port.pdf"));
  auto fetched = json::parse_json(call(*app, "fetch_folder", R"({"accountId":"alice@tolvard.test","folder":"junk"})").value());
  ASSERT_EQ(fetched->size(), 1u);
  std::string args = R"({"accountId":"alice@tolvard.test","folder":"junk","index":0,"uid":)" +
                     std::to_string((*fetched)[0]["uid"].get<std::uint32_t>()) + "}";

  fs::path downloads = fs::path(std::getenv("HOME")) / "Downloads";
  fs::remove_all(downloads);  // a missing Downloads folder is made

  auto first = call(*app, "download_attachment", args);
  ASSERT_TRUE(first) << first.error();
  // The reply is the path as a JSON string, hence the quotes around it.
  EXPECT_EQ(*first, "\"" + (downloads / "re_port.pdf").string() + "\"");
  std::vector<std::thread> at_once;
  std::vector<Result<std::string>> saved(3);
  // Three downloads race for the same name. If looking for a free name and creating the file were
  // separate steps, two could pick the same one. Each thread fills its own element of saved, so
  // the vector needs no lock.
  for (int i = 0; i < 3; ++i) at_once.emplace_back([&, i] { saved[i] = call(*app, "download_attachment", args); });
  for (auto& t : at_once) t.join();
  std::set<std::string> names;
  for (auto& s : saved) {
    ASSERT_TRUE(s) << s.error();
    names.insert(*s);
  }
  EXPECT_EQ(names.size(), 3u);
  // With the plain name taken, the copies must be numbered 1 to 3 without a gap, whichever thread
  // got which. The content check shows that none was left empty or cut short.
  for (int n = 1; n <= 3; ++n) {
    fs::path p = downloads / ("re_port (" + std::to_string(n) + ").pdf");
    std::ifstream in(p);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "hello attachment") << p;
  }
}

TEST_F(Core, SendWithSentCopyAndDrafts) {
  AccountConfig account = lab->account();
  account.save_sent_copy = true;
  ASSERT_TRUE(call(*app, "add_account", lab->add_args(account, alice_password)));
  // Sent is compared with its earlier size, since the mailbox is shared by the suite.
  std::size_t sent_before = lab->dovecot->messages(alice, "Sent").size();

  const char* out = R"({"to":"bob@tolvard.test","cc":"","bcc":"","subject":"周报","text":"正文","attachments":[]})";
  auto draft = call(*app, "save_draft", std::string(R"({"accountId":"alice@tolvard.test","draftId":"d-7","out":)") + out + "}");
  ASSERT_TRUE(draft) << draft.error();
  EXPECT_EQ(lab->dovecot->messages(alice, "Drafts").size(), 1u);
  // The draft is found again by the draftId the page chose, without a uid.
  ASSERT_EQ(call(*app, "discard_draft", R"({"accountId":"alice@tolvard.test","draftId":"d-7"})").value(), "null");
  EXPECT_EQ(lab->dovecot->messages(alice, "Drafts").size(), 0u);

  auto sent = call(*app, "send_mail", std::string(R"({"accountId":"alice@tolvard.test","out":)") + out + "}");
  ASSERT_TRUE(sent) << sent.error();
  // The one new message is the copy asked for by save_sent_copy.
  EXPECT_EQ(lab->dovecot->messages(alice, "Sent").size(), sent_before + 1);
  ASSERT_TRUE(lab->postfix->wait_until_delivered());
  // Leaving the Postfix queue and showing up in Bob's mailbox are checked separately; the second
  // is polled.
  EXPECT_TRUE(eventually([&] { return !lab->dovecot->messages(bob, "INBOX").empty(); }));
  // With to, cc and bcc all empty there is no one to send to, and the command says so.
  EXPECT_EQ(call(*app, "send_mail", R"({"accountId":"alice@tolvard.test","out":{"to":"","cc":"","bcc":"","subject":"s","text":"t","attachments":[]}})")
                .error(),
            "请填写收件人");
}

TEST_F(Core, WatcherEmitsNewMailAndStopsOnRemove) {
  add_alice();
  StopFlag flag = watcher_flag(*app, alice);
  ASSERT_TRUE(flag);
  // The payload is a JSON string, so its quotes belong to the comparison. Events of other accounts
  // are not counted.
  auto count_for_alice = [] {
    std::lock_guard lock(events->mutex);
    return std::count_if(events->got.begin(), events->got.end(), [](auto& e) {
      return e.first == "new-mail" && e.second == "\"alice@tolvard.test\"";
    });
  };
  // Earlier tests may have caused events for Alice already, so a rise is awaited, not a fixed
  // number.
  auto before = count_for_alice();
  lab->dovecot->put_message(alice, "INBOX", test_message("pushed"));
  EXPECT_TRUE(eventually([&] { return count_for_alice() > before; }));

  ASSERT_EQ(call(*app, "remove_account", R"({"id":"alice@tolvard.test"})").value(), "null");
  // The test's own copy keeps the flag readable although its entry has left the map.
  EXPECT_TRUE(flag->load());
  EXPECT_FALSE(watcher_flag(*app, alice));
  // The thread lets go of its flag when it ends, after its current wait.
  EXPECT_TRUE(eventually([&] { return flag.use_count() == 1; }));
  auto after = count_for_alice();
  // Two seconds outlast the idle timeout of 1.5 seconds set for the suite, so a watcher still
  // running would have come round again.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(count_for_alice(), after);
  EXPECT_FALSE(read_password(alice));
}

TEST_F(Core, WatcherBacksOffAndEndsOnStopOrMissingPassword) {
  // No server at the port: the watcher backs off until it is stopped.
  AccountConfig unreachable = lab->account(bob);
  // A port nobody listens on makes the connection fail at once. The add_account command would
  // refuse such an account, so the watcher is started directly.
  unreachable.imap_port = static_cast<std::uint16_t>(lab::free_local_port());
  // Without a stored password the watcher would end before trying to connect, which is the other
  // half of this test.
  ASSERT_TRUE(save_password(bob, SecretString("b")));
  start_watcher(*app, unreachable);
  StopFlag flag = watcher_flag(*app, bob);
  ASSERT_TRUE(flag);
  // Gives the watcher time for a failed attempt, so that the stop reaches it while it backs off in
  // steps of 100 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Bob is not in the account list here. The watcher is stopped by id all the same, while the
  // password stays, as the delete below succeeds.
  EXPECT_EQ(call(*app, "remove_account", R"({"id":"bob@tolvard.test"})").value(), "null");
  EXPECT_TRUE(eventually([&] { return flag.use_count() == 1; }, 5));

  // No password stored: the watcher ends and removes its own entry, so a
  // later add_account starts a new one.
  ASSERT_TRUE(open_password_entry(bob)->delete_credential());
  start_watcher(*app, lab->account(bob));
  // Nobody raises the flag this time; the entry goes because the watcher takes it out itself.
  EXPECT_TRUE(eventually([&] { return !watcher_flag(*app, bob); }, 5));
}

TEST_F(Core, AddAccountWithAnUnreadableAccountsFileStoresOnlyThePassword) {
  fs::path file = data_dir() / "accounts.json";
  // The text breaks off after its second character, which is the position the error below must
  // name.
  lab::write_file(file, "[{");
  ASSERT_FALSE(read_password(alice));  // removed by the tests before
  auto added = call(*app, "add_account", lab->add_args(lab->account(), alice_password));
  ASSERT_FALSE(added);
  EXPECT_TRUE(added.error().ends_with(" at line 1 column 2")) << added.error();
  EXPECT_EQ(lab::read_file(file), "[{");
  // The login was accepted and the password saved before the list turned out to be unreadable. The
  // broken file is left as it was, and no watcher starts for an account that was not stored.
  EXPECT_EQ(read_password(alice).value().view(), alice_password);
  EXPECT_FALSE(watcher_flag(*app, alice));
  fs::remove(file);
}

// One character more is enough to fail, so a line that merely begins like the keep-alive text is
// not dropped. An untagged line that reports new mail must not match either.
TEST(KeepAliveLine, MatchesOnlyTheWholeLineInAnyCase) {
  EXPECT_TRUE(is_keep_alive_line("* OK Still here"));
  EXPECT_TRUE(is_keep_alive_line("* ok STILL HERE"));
  EXPECT_FALSE(is_keep_alive_line("* OK Still here!"));
  EXPECT_FALSE(is_keep_alive_line("* 3 EXISTS"));
}

}  // namespace
}  // namespace tolvard::core_test
