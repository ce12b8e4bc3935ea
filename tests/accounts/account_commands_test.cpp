// Runs under tests/lab/with-keyring.sh: a throw-away keyring, and HOME and
// XDG_DATA_HOME in a throw-away folder.
#include <cstdlib>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "account_commands.hpp"
#include "accounts_file.hpp"
#include "mail_cache.hpp"
#include "password_entry.hpp"

namespace tolvard::test {
namespace {

namespace fs = std::filesystem;

// The fields other than id and address are fixed, so a whole-record comparison in a test turns on
// those two. save_sent_copy stays at its default.
AccountConfig account(std::string id, std::string address) {
  AccountConfig a;
  a.id = std::move(id);
  a.name = "账号";
  a.address = std::move(address);
  a.imap_host = "imap.x.cn";
  a.imap_port = 993;
  a.smtp_host = "smtp.x.cn";
  a.smtp_port = 587;
  return a;
}

// A uid and a subject are enough here: the tests look at how many mails a folder holds, not at
// what is in them.
MailItem mail(std::uint32_t uid) {
  MailItem m;
  m.uid = uid;
  m.subject = "主题";
  return m;
}

class AccountCommands : public ::testing::Test {
 protected:
  // The data folder, the cache database and the keyring outlast a single test. The account list is
  // deleted with remove_all because one test puts a folder at its path, and the cached mails of
  // both ids are cleared. Passwords are not, so a test saves the ones it reads.
  void SetUp() override {
    auto path = accounts_path(app);
    ASSERT_TRUE(path) << path.error();
    file = *path;
    fs::remove_all(file);
    auto opened = Store::open(file.parent_path() / "cache.db");
    ASSERT_TRUE(opened) << opened.error();
    store = std::move(*opened);
    for (const char* a : {"same@x.cn", "other@x.cn"}) ASSERT_TRUE(delete_account_cache(*store, a));
  }

  // Registers a stop flag as if a watcher ran for the id; no thread is started. The returned copy
  // shares ownership, so a test can still read the flag after the map entry is gone.
  StopFlag watch(const std::string& id) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    watchers.by_account[id] = flag;
    return flag;
  }

  AppDataFolder app = AppDataFolder::from_environment();
  fs::path file;
  std::unique_ptr<Store> store;
  Watchers watchers;
};

TEST_F(AccountCommands, DataFolderIsInTheUsersDataHome) {
  ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr);
  EXPECT_EQ(file, fs::path(std::getenv("XDG_DATA_HOME")) / "com.tolvard.mail" / "accounts.json");
}

// Two entries share an id but differ in address, and each address has its own password, so the
// result shows which entry was taken.
TEST_F(AccountCommands, LookupTakesTheFirstAccountWithTheId) {
  ASSERT_TRUE(save_accounts(app, {account("same@x.cn", "first@x.cn"), account("same@x.cn", "second@x.cn")}));
  ASSERT_TRUE(save_password("first@x.cn", SecretString("pw-first")));
  ASSERT_TRUE(save_password("second@x.cn", SecretString("pw-second")));
  auto found = account_with_password(app, "same@x.cn");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->account.address, "first@x.cn");
  EXPECT_EQ(found->password.view(), "pw-first");

  // Ids are compared with case, so the upper-case form finds no account.
  EXPECT_EQ(account_with_password(app, "SAME@x.cn").error(), "账号不存在");
  // The account is still found after this, so the error changes to the keyring's. The second
  // entry's stored password is not used in its place.
  ASSERT_TRUE(open_password_entry("first@x.cn")->delete_credential());
  EXPECT_EQ(account_with_password(app, "same@x.cn").error(),
            "读取授权码失败：No matching entry found in secure storage");
}

// Two entries carry the id to remove, and an account with another id uses the first one's address.
// List, password, watcher and cache are then checked for both ids.
TEST_F(AccountCommands, RemoveRunsEveryStep) {
  ASSERT_TRUE(save_accounts(app, {account("same@x.cn", "first@x.cn"), account("other@x.cn", "first@x.cn"),
                                  account("same@x.cn", "second@x.cn")}));
  ASSERT_TRUE(save_password("first@x.cn", SecretString("pw-first")));
  ASSERT_TRUE(save_password("second@x.cn", SecretString("pw-second")));
  StopFlag same = watch("same@x.cn");
  StopFlag other = watch("other@x.cn");
  ASSERT_TRUE(replace_folder(*store, "same@x.cn", "inbox", {mail(1)}));
  ASSERT_TRUE(replace_folder(*store, "other@x.cn", "inbox", {mail(1)}));

  auto removed = remove_account(app, "same@x.cn", *store, watchers);
  ASSERT_TRUE(removed) << removed.error();

  // Both entries with the id go in one call, not just the first match.
  EXPECT_EQ(*load_accounts(app), std::vector<AccountConfig>{account("other@x.cn", "first@x.cn")});
  // The first match's address keeps its password for the account that
  // shares it; the second match's address is never looked at.
  EXPECT_EQ(read_password("first@x.cn")->view(), "pw-first");
  EXPECT_EQ(read_password("second@x.cn")->view(), "pw-second");
  // The flag is raised as well as dropped from the map: a watcher thread holding its own copy
  // would otherwise not learn that it must stop.
  EXPECT_TRUE(same->load());
  EXPECT_FALSE(other->load());
  EXPECT_EQ(watchers.by_account.count("same@x.cn"), 0u);
  EXPECT_EQ(watchers.by_account.count("other@x.cn"), 1u);
  // Both accounts cached uid 1 in the same folder, so clearing by folder or uid alone would also
  // empty the other account.
  EXPECT_TRUE(cached_folder(*store, "same@x.cn", "inbox")->empty());
  EXPECT_EQ(cached_folder(*store, "other@x.cn", "inbox")->size(), 1u);
}

// Two accounts share one address. Removing the first leaves one user of the password, so it stays;
// removing the second leaves none, so it is deleted.
TEST_F(AccountCommands, ThePasswordGoesWithTheLastAccountOfItsAddress) {
  ASSERT_TRUE(save_accounts(app, {account("same@x.cn", "first@x.cn"), account("other@x.cn", "first@x.cn")}));
  ASSERT_TRUE(save_password("first@x.cn", SecretString("pw-first")));
  ASSERT_TRUE(remove_account(app, "same@x.cn", *store, watchers));
  EXPECT_EQ(account_with_password(app, "other@x.cn")->password.view(), "pw-first");
  ASSERT_TRUE(remove_account(app, "other@x.cn", *store, watchers));
  EXPECT_EQ(read_password("first@x.cn").error(), "读取授权码失败：No matching entry found in secure storage");
}

TEST_F(AccountCommands, RemoveUnknownIdRewritesTheFileAndClearsItsCache) {
  {
    std::ofstream out(file);
    // Written by hand on one line, with a key the program does not know and without
    // save_sent_copy. The list still loads, and the comparison below shows it rewritten in the
    // program's own form, without the extra key.
    out << R"([{"id":"other@x.cn","name":"账号","address":"other@x.cn","imap_host":"imap.x.cn",)"
           R"("imap_port":993,"smtp_host":"smtp.x.cn","smtp_port":587,"extra":1}])";
  }
  ASSERT_TRUE(replace_folder(*store, "same@x.cn", "inbox", {mail(1)}));
  StopFlag other = watch("other@x.cn");
  ASSERT_TRUE(remove_account(app, "same@x.cn", *store, watchers));
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, accounts_file_text({account("other@x.cn", "other@x.cn")}));
  // The cache is cleared by id even though the list has no such account, so mails left behind by
  // an earlier account go too.
  EXPECT_TRUE(cached_folder(*store, "same@x.cn", "inbox")->empty());
  EXPECT_FALSE(other->load());
}

TEST_F(AccountCommands, RemoveStopsAtAnUnreadableList) {
  ASSERT_TRUE(save_password("first@x.cn", SecretString("pw")));
  StopFlag same = watch("same@x.cn");
  ASSERT_TRUE(replace_folder(*store, "same@x.cn", "inbox", {mail(1)}));
  // A folder in the file's place makes reading fail whatever rights the test runs with.
  fs::create_directory(file);
  EXPECT_EQ(remove_account(app, "same@x.cn", *store, watchers).error(), "Is a directory (os error 21)");
  // The list is read before the other steps, so its failure leaves the password, the flag and the
  // cached mail as they were.
  EXPECT_EQ(read_password("first@x.cn")->view(), "pw");
  EXPECT_FALSE(same->load());
  EXPECT_EQ(cached_folder(*store, "same@x.cn", "inbox")->size(), 1u);
  fs::remove(file);
}

}  // namespace
}  // namespace tolvard::test
