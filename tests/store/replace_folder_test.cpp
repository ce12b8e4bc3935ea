/*
 * Checks that replacing a folder leaves exactly the new list in the mails table and in the
 * full-text index, or, on a failure, exactly the old one. Tests write through the store, then read
 * back through it and through the side connection, which sees only what was committed. The last
 * test lowers a SQLite limit to show how mails too large for a row are kept.
 */
#include "cache_fixture.hpp"
#include "records_json.hpp"

namespace tolvard::test {
namespace {

using V = std::vector<std::uint32_t>;

class ReplaceFolder : public CacheTest {
 protected:
  // A failed ASSERT returns from this helper only: the test is marked as failed but its next lines
  // still run.
  void replace(const std::string& account, const std::string& name, const std::vector<MailItem>& items) {
    auto r = replace_folder(*store, account, name, items);
    ASSERT_TRUE(r) << r.error();
  }
  // Names are pasted into the SQL unescaped, so they must not contain a single quote.
  std::int64_t rows(const std::string& table, const std::string& account, const std::string& name) {
    return scalar("SELECT count(*) FROM " + table + " WHERE account='" + account + "' AND folder='" + name + "'");
  }
  // The folder's index rows must be exactly one per cached row.
  void expect_index_matches(const std::string& account, const std::string& name) {
    // Equal counts alone would miss an index row that is stale or belongs to another mail, so the
    // join also compares rowid, keys and text. It checks the id as well: the uid sits above the
    // low 31 bits, so uid 4 may have ids from 4<<31 = 8589934592 up, and shifting right by 31
    // gives 4 again.
    EXPECT_EQ(rows("mails_fts", account, name), rows("mails", account, name));
    EXPECT_EQ(scalar("SELECT count(*) FROM mails m JOIN mails_fts f ON f.rowid=m.id AND m.account=f.account"
                     " AND m.folder=f.folder AND m.uid=f.uid AND m.text=f.text WHERE m.account='" + account +
                     "' AND m.folder='" + name + "' AND m.id>>31=m.uid"),
              rows("mails", account, name));
  }
};

TEST_F(ReplaceFolder, SecondReplacementLeavesExactlyTheSecondList) {
  replace("a@x.cn", "inbox", {mail(5, "五"), mail(4, "四"), mail(3, "三号邮件"), mail(2, "二号邮件"), mail(1, "一")});
  replace("b@x.cn", "inbox", {mail(3, "三号邮件")});
  replace("a@x.cn", "sent", {mail(2, "二号邮件")});

  // Only the unread flag differs, so the searchable text stays the same while the stored JSON must
  // change.
  MailItem read = mail(4, "四");
  read.unread = false;
  // Against the first list, 6 is new, 5 and 1 are unchanged, 4 has a new flag, 2 has a new subject
  // and 3 is gone.
  std::vector<MailItem> second = {mail(6, "六号新邮件", "", true), mail(5, "五"), read, mail(2, "二号改过"), mail(1, "一")};
  replace("a@x.cn", "inbox", second);

  auto got = folder("a@x.cn", "inbox");
  ASSERT_EQ(uids(got), (V{6, 5, 4, 2, 1}));
  // Reading fills in the account, which the items passed in leave empty; it is cleared so that
  // whole items can be compared.
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].account, "a@x.cn");
    got[i].account.clear();
  }
  std::vector<MailItem> want = {second[0], second[1], second[2], second[3], second[4]};
  EXPECT_EQ(got, want);
  expect_index_matches("a@x.cn", "inbox");
  EXPECT_EQ(scalar("SELECT has_att FROM mails WHERE account='a@x.cn' AND folder='inbox' AND uid=6"), 1);

  // The index follows: changed and vanished texts are gone, new ones found.
  EXPECT_EQ(uids(search("二号改过", "a@x.cn")), V{2});
  EXPECT_EQ(uids(search("六号新邮件", "a@x.cn")), V{6});
  EXPECT_EQ(uids(search("三号邮件", "a@x.cn")), V{});
  EXPECT_EQ(uids(search("二号邮件", "a@x.cn")), V{2});  // the sent copy is another folder

  // Other folders and accounts keep their rows.
  EXPECT_EQ(uids(folder("b@x.cn", "inbox")), V{3});
  EXPECT_EQ(uids(folder("a@x.cn", "sent")), V{2});
}

TEST_F(ReplaceFolder, StoresTheItemJsonAsGivenAndEmptyListEmptiesFolder) {
  MailItem m = mail(8, "主题");
  m.html = "<p>hi</p>";
  replace("a@x.cn", "inbox", {m});
  std::string json;
  mail_item_to_json(json, m);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(side, "SELECT json, text FROM mails", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // The right side is a std::string, so this compares the contents and not the pointers.
  EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), json);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
               "张三\nzhang@example.com\n主题\nli@example.com\n正文");
  sqlite3_finalize(stmt);

  replace("a@x.cn", "inbox", {});
  EXPECT_TRUE(folder("a@x.cn", "inbox").empty());
  EXPECT_EQ(rows("mails_fts", "a@x.cn", "inbox"), 0);
}

TEST_F(ReplaceFolder, AnyFailureRollsBackTheWholeReplacement) {
  replace("a@x.cn", "inbox", {mail(2, "旧二"), mail(1, "旧一")});
  struct Case {
    const char* name;
    std::vector<MailItem> items;
    std::string error;
  };
  // The error is the cache's prefix followed by SQLite's own message, which names the key columns.
  const std::string unique = "本地缓存错误：UNIQUE constraint failed: mails.account, mails.folder, mails.uid";
  std::vector<Case> cases = {
      {"repeated new uid", {mail(3, "新"), mail(3, "新")}, unique},
      {"repeated unchanged uid", {mail(2, "旧二"), mail(2, "旧二")}, unique},
      {"repeat after a change", {mail(1, "改"), mail(2, "旧二"), mail(1, "改")}, unique},
      {"statement fails late", {mail(2, "改二"), mail(99, "坏")}, "本地缓存错误：boom"},
  };
  // A trigger belongs to the database file, so one created on the side connection also fires for
  // the store's inserts. It aborts at uid 99, which its case lists after a changed mail.
  exec("CREATE TRIGGER boom BEFORE INSERT ON mails WHEN NEW.uid=99 BEGIN SELECT RAISE(ABORT,'boom'); END");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = replace_folder(*store, "a@x.cn", "inbox", c.items);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    auto kept = folder("a@x.cn", "inbox");
    ASSERT_EQ(uids(kept), (V{2, 1}));
    // The uids would look the same had 改二 stayed behind, so the subject is checked too.
    EXPECT_EQ(kept[0].subject, "旧二");
    expect_index_matches("a@x.cn", "inbox");
  }
  // The lock was released and no transaction stays open.
  EXPECT_TRUE(sqlite3_get_autocommit(side));
  // The trigger is still in place, but uid 4 does not set it off.
  replace("a@x.cn", "inbox", {mail(4, "四")});
  EXPECT_EQ(uids(folder("a@x.cn", "inbox")), V{4});
}


// SQLite refuses a row beyond its length limit ("string or blob too big");
// the limit is lowered here so the test needs no gigabyte of mail.
TEST_F(ReplaceFolder, MessageTooLargeForARowIsKeptWithoutItsBodyAndTheFolderStillSyncs) {
  // The limit belongs to a connection, so it has to be set on the store's own and not on side.
  store->with_connection([](sqlite3* db) { sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 200'000); });
  // Body and html each fit within 200,000 bytes, but the JSON holds both and passes 210,000.
  MailItem huge = mail(3, "巨大的邮件", std::string(150'000, 'x'), true);
  huge.html = "<p>" + std::string(60'000, 'y') + "</p>";
  huge.preview = std::string(80, 'x');
  MailItem escaped = mail(2, "控制字符", std::string(60'000, '\x01'));  // its JSON is six times the body
  const std::vector<MailItem> items = {huge, escaped, mail(1, "小邮件")};
  // The reply is given the form the cache keeps.
  std::vector<MailItem> reply = items;
  // Changes reply in place; further down it must equal what the folder returns after the sync.
  fit_to_cache(*store, reply);
  for (int pass = 0; pass < 2; ++pass) {  // a second sync keeps the rows as they are
    SCOPED_TRACE(pass);
    replace("a@x.cn", "inbox", items);
    auto got = folder("a@x.cn", "inbox");
    ASSERT_EQ(uids(got), (V{3, 2, 1}));
    // Items 0 and 1 lose body and html but keep the subject; item 2 is small and must come back
    // untouched.
    for (int i : {0, 1}) {
      EXPECT_EQ(got[i].body, "这封邮件过大，正文无法保存到本地缓存，因此不能在此显示。");
      EXPECT_EQ(got[i].html, std::nullopt);
      EXPECT_EQ(got[i].subject, items[i].subject);
    }
    EXPECT_EQ(got[0].preview, huge.preview);
    EXPECT_EQ(got[0].attachments, huge.attachments);
    for (MailItem& m : got) m.account.clear();
    EXPECT_EQ(got, reply);
    EXPECT_EQ(got[2], items[2]);
    // The subject of a reduced mail must still be found through the index.
    EXPECT_EQ(uids(search("巨大的邮件", "a@x.cn")), V{3});
    expect_index_matches("a@x.cn", "inbox");
  }
}

}  // namespace
}  // namespace tolvard::test
