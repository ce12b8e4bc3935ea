// setup_app on real folders: first start, a kept cache, an unreadable
// accounts file (not fatal) and a cache that cannot open (fatal).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <future>
#include <thread>

#include "accounts_file.hpp"
#include "app.hpp"
#include "app_data_folder.hpp"
#include "mail_cache.hpp"

namespace tolvard {
namespace {
namespace fs = std::filesystem;

// Gives each test its own temporary root. SetUp only computes the path of the data folder and does
// not create it, so a test that plants files there makes the folder first.
class SetupApp : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, hence a writable string that afterwards holds the
    // real path.
    std::string pattern = (fs::temp_directory_path() / "tolvard-setup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    folder = root / std::string(app_identifier);
  }
  void TearDown() override { fs::remove_all(root); }
  // Passes the root, not folder: setup_app adds the identifier's subfolder itself.
  SetupOptions options() const {
    SetupOptions o;
    o.user_data_dir = root;
    return o;
  }
  fs::path root, folder;
};

// Only for commands that reply before dispatch_command returns: the callback writes to a local by
// reference, and value() throws if nothing has arrived. remove_account replies later, so its test
// uses a promise.
Result<std::string> call_sync(App& app, std::string_view command, JsonValue args = JsonValue::object()) {
  std::optional<Result<std::string>> got;
  dispatch_command(app, command, CommandArgs(std::move(args)), [&](Result<std::string> r) { got = std::move(r); });
  return got.value();  // synchronous commands answer before returning
}

TEST_F(SetupApp, FirstStartMakesTheFolderAndAnEmptyCache) {
  auto app = setup_app(options());
  ASSERT_TRUE(app) << app.error();
  EXPECT_TRUE(fs::exists(folder / "cache.db"));
  EXPECT_TRUE((*app)->close_to_tray.on.load());
  EXPECT_TRUE((*app)->watchers->by_account.empty());
  EXPECT_EQ(call_sync(**app, "list_accounts").value(), "[]");
  EXPECT_EQ(call_sync(**app, "cached_folder", {{"accountId", "a"}, {"folder", "inbox"}}).value(), "[]");
}

TEST_F(SetupApp, AnUnreadableAccountsFileIsNotFatal) {
  fs::create_directories(folder);
  // The empty list is valid up to column 2; the x at column 4 is what the expected error points
  // to.
  std::ofstream(folder / "accounts.json") << "[] x";
  auto app = setup_app(options());
  ASSERT_TRUE(app) << app.error();
  EXPECT_TRUE((*app)->watchers->by_account.empty());
  EXPECT_EQ(call_sync(**app, "list_accounts").error(), "trailing characters at line 1 column 4");
}

TEST_F(SetupApp, ACacheThatCannotOpenIsFatal) {
  // A directory in the place of the database file makes opening it fail.
  fs::create_directories(folder / "cache.db");
  auto app = setup_app(options());
  ASSERT_FALSE(app);
  EXPECT_TRUE(app.error().starts_with("本地缓存错误：")) << app.error();
  EXPECT_EQ(fatal_setup_text("本地缓存错误：x"), "Failed to setup app: error encountered during setup hook: 本地缓存错误：x");
}

MailItem cached_mail(std::uint32_t uid, std::string subject) {
  MailItem m;
  m.uid = uid;
  m.subject = std::move(subject);
  return m;
}

AccountConfig account(std::string id) {
  AccountConfig a;
  a.id = a.address = std::move(id);
  a.imap_host = a.smtp_host = "x.cn";
  return a;
}

TEST_F(SetupApp, StartUpFinishesARemovalThatACrashCutShort) {
  // The list was saved without a@x.cn, then the process died before its
  // mail left the cache, and an older save left its temporary file.
  AppDataFolder data(root);
  // Runs before the cache is opened, as nothing so far has made the folder.
  ASSERT_TRUE(save_accounts(data, {account("b@x.cn")}));
  {
    // The inner block closes this store before setup_app opens the same file.
    auto store = Store::open(folder / "cache.db");
    ASSERT_TRUE(store) << store.error();
    ASSERT_TRUE(replace_folder(**store, "a@x.cn", "inbox", {cached_mail(1, "留下的秘密")}));
    ASSERT_TRUE(replace_folder(**store, "b@x.cn", "inbox", {cached_mail(1, "保留的邮件")}));
  }
  std::ofstream(folder / ".accounts.json.Qx7Zp2") << "[]";

  auto app = setup_app(options());
  ASSERT_TRUE(app) << app.error();
  // Both the full subject and a two-character part of it must find nothing, so no searchable trace
  // of the removed account is left.
  EXPECT_EQ(call_sync(**app, "search_mails", {{"query", "留下的秘密"}, {"hasAttachment", false}}).value(), "[]");
  EXPECT_EQ(call_sync(**app, "search_mails", {{"query", "秘密"}, {"hasAttachment", false}}).value(), "[]");
  EXPECT_EQ(search_mails(*(*app)->store, "保留的邮件", "", false).value().size(), 1u);
  EXPECT_FALSE(fs::exists(folder / ".accounts.json.Qx7Zp2"));
  EXPECT_EQ(load_accounts(data)->size(), 1u);
}

TEST_F(SetupApp, AnUnreadableAccountsFileDeletesNoCachedMail) {
  {
    // The comma operator creates the folder first, then yields the path to open.
    auto store = Store::open((fs::create_directories(folder), folder / "cache.db"));
    ASSERT_TRUE(replace_folder(**store, "a@x.cn", "inbox", {cached_mail(1, "留下的邮件")}));
  }
  std::ofstream(folder / "accounts.json") << "[";
  auto app = setup_app(options());
  ASSERT_TRUE(app) << app.error();
  EXPECT_EQ(search_mails(*(*app)->store, "留下的邮件", "", false).value().size(), 1u);
}

TEST_F(SetupApp, RemoveAccountLeavesTheCallersThreadAtOnce) {
  auto app = setup_app(options());
  ASSERT_TRUE(app) << app.error();
  // The cache stays locked until the dispatch has returned (or 20 s passed):
  // the caller, the window's thread, must not wait for it.
  std::promise<void> locked, release;
  std::shared_future<void> released = release.get_future().share();
  // Holds the store's connection from another thread; the 20 s limit keeps the test from hanging
  // if the dispatch waits for it.
  std::thread holder([&] {
    (*app)->store->with_connection([&](sqlite3*) {
      locked.set_value();
      released.wait_for(std::chrono::seconds(20));
      return 0;
    });
  });
  // Without this wait the dispatch could reach the cache before the holder has it.
  locked.get_future().wait();
  std::promise<Result<std::string>> reply;
  dispatch_command(**app, "remove_account", CommandArgs(JsonValue{{"id", "a@x.cn"}}),
                   [&](Result<std::string> r) { reply.set_value(std::move(r)); });
  bool returned_while_locked = released.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
  // Must precede the join, since the holder sits in its wait until then.
  release.set_value();
  holder.join();
  EXPECT_TRUE(returned_while_locked);
  // Blocks until the removal has replied, so the promise outlives the callback. An id that was
  // never listed still gives "null".
  EXPECT_EQ(reply.get_future().get().value(), "null");
  EXPECT_EQ(call_sync(**app, "list_accounts").value(), "[]");
}

}  // namespace
}  // namespace tolvard
