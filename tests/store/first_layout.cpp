/*
 * Writes and queries a cache with plain SQLite statements, giving the tests a reference that does
 * not go through Store. open_first_layout creates the tables, insert_first_layout fills mails and
 * mails_fts with matching keys, and the full-text branch of first_layout_search joins them on
 * those keys. The caller owns the returned connection and must close it.
 */
#include "first_layout.hpp"

#include <gtest/gtest.h>

#include "records_json.hpp"
#include "search_query.hpp"
#include "utf8_text.hpp"

namespace tolvard::test {

namespace {

void bind_text(sqlite3_stmt* stmt, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, which lets callers pass temporaries such as the
  // pattern built in first_layout_search.
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

sqlite3* open_first_layout(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, first_layout_schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  return db;
}

void insert_first_layout(sqlite3* db, const std::string& account, const std::string& folder,
                         const std::vector<MailItem>& items) {
  sqlite3_stmt* mail = nullptr;
  sqlite3_stmt* fts = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO mails(account,folder,uid,has_att,text,json) VALUES(?1,?2,?3,?4,?5,?6)", -1,
                     &mail, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO mails_fts(account,folder,uid,text) VALUES(?1,?2,?3,?4)", -1, &fts, nullptr);
  for (const MailItem& m : items) {
    std::string text = m.from_name + "\n" + m.from_address + "\n" + m.subject + "\n" + m.to + "\n" + m.body;
    std::string json;
    mail_item_to_json(json, m);
    // The first three parameters are the same in both statements; from the fourth on they differ,
    // so those are bound separately.
    for (sqlite3_stmt* s : {mail, fts}) {
      bind_text(s, 1, account);
      bind_text(s, 2, folder);
      sqlite3_bind_int64(s, 3, m.uid);
    }
    sqlite3_bind_int(mail, 4, m.attachments.empty() ? 0 : 1);
    bind_text(mail, 5, text);
    bind_text(mail, 6, json);
    bind_text(fts, 4, text);
    EXPECT_EQ(sqlite3_step(mail), SQLITE_DONE) << sqlite3_errmsg(db);
    EXPECT_EQ(sqlite3_step(fts), SQLITE_DONE) << sqlite3_errmsg(db);
    // A stepped statement must be reset before it can be bound again for the next mail.
    sqlite3_reset(mail);
    sqlite3_reset(fts);
  }
  sqlite3_finalize(mail);
  sqlite3_finalize(fts);
}

std::vector<MailItem> first_layout_search(sqlite3* db, const std::string& query, const std::string& account,
                                          bool has_attachment) {
  std::string_view q = trim_white_space(query);
  if (q.empty()) return {};
  // The trigram index cannot match fewer than three characters, so 会议 (two) scans with LIKE and
  // 会议纪要 (four) uses MATCH.
  bool short_query = count_scalars(q) < 3;
  // An empty account or a zero attachment flag switches that filter off, so the same statement
  // serves filtered and unfiltered searches.
  const char* sql =
      short_query
          ? "SELECT account, json FROM mails WHERE text LIKE ?1 ESCAPE '\\' AND (?2='' OR account=?2)"
            " AND (?3=0 OR has_att=1) ORDER BY uid DESC LIMIT 200"
          : "SELECT m.account, m.json FROM mails_fts f JOIN mails m ON m.account=f.account AND m.folder=f.folder"
            " AND m.uid=f.uid WHERE mails_fts MATCH ?1 AND (?2='' OR m.account=?2) AND (?3=0 OR m.has_att=1)"
            " ORDER BY m.uid DESC LIMIT 200";
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  bind_text(stmt, 1, short_query ? like_pattern(q) : fts_phrase(q));
  bind_text(stmt, 2, account);
  sqlite3_bind_int(stmt, 3, has_attachment ? 1 : 0);
  std::vector<MailItem> out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto item = mail_item_from_json_str(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    // A row whose JSON does not parse is skipped, yet it has already counted towards the limit of
    // 200.
    if (!item) continue;
    item->account = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    out.push_back(std::move(*item));
  }
  sqlite3_finalize(stmt);
  return out;
}

}  // namespace tolvard::test
