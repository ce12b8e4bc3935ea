/*
 * Builds sample mails and wraps the store's calls so that a failure shows its error text, after
 * which the caller goes on with an empty list or -1. SetUp opens the store before the side
 * connection, so the tables are there when a test's SQL runs. Both connections use the same
 * cache.db.
 */
#include "cache_fixture.hpp"

namespace tolvard::test {

MailItem mail(std::uint32_t uid, std::string subject, std::string body, bool attachment) {
  MailItem m;
  m.uid = uid;
  m.folder = "inbox";
  m.message_id = "m" + std::to_string(uid) + "@example.com";
  m.from_name = "张三";
  m.from_address = "zhang@example.com";
  m.to = "li@example.com";
  m.subject = std::move(subject);
  m.preview = "preview";
  m.body = std::move(body);
  m.date = "2026-01-01T08:00:00+08:00";
  m.unread = true;
  if (attachment) m.attachments.push_back({"报告.pdf", 1024});
  return m;
}

std::vector<std::uint32_t> uids(const std::vector<MailItem>& items) {
  std::vector<std::uint32_t> out;
  for (const auto& m : items) out.push_back(m.uid);
  return out;
}

void CacheTest::SetUp() {
  auto opened = Store::open(dir / "cache.db");
  ASSERT_TRUE(opened) << opened.error();
  store = std::move(*opened);
  ASSERT_EQ(sqlite3_open((dir / "cache.db").c_str(), &side), SQLITE_OK);
  // Wait up to five seconds for a lock the store holds instead of failing at once with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(side, 5000);
}

// Closing a null pointer does nothing, so a test that has closed the connection itself must set
// side to null first.
void CacheTest::TearDown() { sqlite3_close(side); }

void CacheTest::exec(const std::string& sql) {
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(side, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
}

std::int64_t CacheTest::scalar(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(side, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(side);
  // A failed prepare leaves stmt null; stepping it yields no row, so the result is -1, as for an
  // empty result.
  std::int64_t v = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  return v;
}

std::vector<MailItem> CacheTest::folder(const std::string& account, const std::string& name) {
  auto items = cached_folder(*store, account, name);
  EXPECT_TRUE(items) << items.error();
  return items ? *items : std::vector<MailItem>{};
}

std::vector<MailItem> CacheTest::search(const std::string& query, const std::string& account, bool att) {
  auto items = search_mails(*store, query, account, att);
  EXPECT_TRUE(items) << items.error();
  return items ? *items : std::vector<MailItem>{};
}

}  // namespace tolvard::test
