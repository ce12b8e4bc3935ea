/*
 * Checks opening a cache: a new file's tables, journal mode and permissions, rows that survive a
 * reopen, and the error text when the path is a directory or holds no database.
 */
#include <sys/stat.h>

#include <fstream>

#include "cache_fixture.hpp"

namespace tolvard::test {
namespace {

using ::testing::StartsWith;

TEST_F(CacheTest, NewCacheIsPrivateUsesWalAndKeepsRowsAcrossOpens) {
  EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name IN ('mails','mails_fts')"), 2);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(side, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);

  struct stat st {};
  ASSERT_EQ(stat((dir / "cache.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(7, "保留")}));
  // Release the first store so that the rows must come back from the file.
  store.reset();
  auto again = Store::open(dir / "cache.db");
  ASSERT_TRUE(again) << again.error();
  store = std::move(*again);
  EXPECT_EQ(uids(folder("a@x.cn", "inbox")), std::vector<std::uint32_t>{7});
}

TEST(OpenStore, FailsWithCacheTextOnDirectoryOrGarbageFile) {
  lab::TempDir dir;
  std::filesystem::create_directory(dir / "cache.db");
  auto as_dir = Store::open(dir / "cache.db");
  ASSERT_FALSE(as_dir);
  EXPECT_THAT(as_dir.error(), StartsWith("本地缓存错误："));

  // Long enough to hold a SQLite header, but the bytes are not one.
  std::ofstream(dir / "junk.db") << std::string(4096, 'x');
  auto junk = Store::open(dir / "junk.db");
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error(), "本地缓存错误：file is not a database");
}

}  // namespace
}  // namespace tolvard::test
