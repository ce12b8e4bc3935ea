// The source each cached folder remembers: written with its rows in one
// transaction, gone with them, and read back beside them for a fetch.
#include "cache_fixture.hpp"

namespace tolvard::test {
namespace {

using V = std::vector<std::uint32_t>;

class FolderSources : public CacheTest {
 protected:
  std::optional<FolderSource> source_of(const std::string& account, const std::string& name) {
    auto cached = cached_folder_for_sync(*store, account, name);
    EXPECT_TRUE(cached) << cached.error();
    return cached ? cached->source : std::nullopt;
  }
};

TEST_F(FolderSources, WrittenReplacedAndForgottenWithTheRows) {
  const FolderSource inbox{"INBOX", 1700000001}, other{"INBOX", 4294967295u};
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(2, "二"), mail(1, "一")}, inbox));
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "junk", {mail(1, "垃圾")}, FolderSource{"垃圾邮件", 7}));

  auto cached = cached_folder_for_sync(*store, "a@x.cn", "inbox").value();
  EXPECT_EQ(cached.source, inbox);
  ASSERT_EQ(uids(cached.items), (V{2, 1}));
  EXPECT_EQ(cached.items[0].account, "");  // as the fetch path stored it
  EXPECT_EQ(source_of("a@x.cn", "junk"), (FolderSource{"垃圾邮件", 7}));
  EXPECT_EQ(source_of("b@x.cn", "inbox"), std::nullopt);

  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(2, "二"), mail(1, "一")}, other));
  EXPECT_EQ(source_of("a@x.cn", "inbox"), other);
  // A replacement without a source forgets the folder's.
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(3, "三")}));
  EXPECT_EQ(source_of("a@x.cn", "inbox"), std::nullopt);

  // A failed replacement keeps rows and source as they were.
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(3, "三")}, inbox));
  EXPECT_FALSE(replace_folder(*store, "a@x.cn", "inbox", {mail(4, "四"), mail(4, "四")}, other));
  EXPECT_EQ(source_of("a@x.cn", "inbox"), inbox);
  EXPECT_EQ(uids(folder("a@x.cn", "inbox")), V{3});

  // A source row that does not hold a 32-bit UIDVALIDITY counts as none.
  exec("UPDATE folder_sources SET uidvalidity=4294967296 WHERE folder='inbox'");
  EXPECT_EQ(source_of("a@x.cn", "inbox"), std::nullopt);

  ASSERT_TRUE(delete_account_cache(*store, "a@x.cn"));
  EXPECT_EQ(scalar("SELECT count(*) FROM folder_sources"), 0);
}

TEST(FolderSourcesTable, AnOlderCacheGainsItAndKeepsItsRows) {
  lab::TempDir dir;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "cache.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE mails(account TEXT NOT NULL, folder TEXT NOT NULL, uid INTEGER NOT NULL,"
                         " has_att INTEGER NOT NULL DEFAULT 0, text TEXT NOT NULL, json TEXT NOT NULL,"
                         " PRIMARY KEY(account, folder, uid));"
                         "CREATE VIRTUAL TABLE mails_fts USING fts5(account UNINDEXED, folder UNINDEXED,"
                         " uid UNINDEXED, text, tokenize='trigram');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  {
    auto store = Store::open(dir / "cache.db").value();
    ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(5, "五")}, FolderSource{"INBOX", 9}));
  }
  auto store = Store::open(dir / "cache.db").value();
  auto cached = cached_folder_for_sync(*store, "a@x.cn", "inbox").value();
  EXPECT_EQ(cached.source, (FolderSource{"INBOX", 9}));
  EXPECT_EQ(uids(cached.items), V{5});
}

}  // namespace
}  // namespace tolvard::test
