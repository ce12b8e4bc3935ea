/*
 * Checks edits to the mail cache: flag changes, deletions by mail and by account, guarded folder
 * writes and the JSON reply. Most tests fill folders with replace_folder, make one edit and read
 * back through the fixture's folder and search or through raw SQL. The SQL counts matter because
 * each mail has a row in mails and one in mails_fts, and a deletion has to clear both.
 */
#include "cache_fixture.hpp"

namespace tolvard::test {
namespace {

using V = std::vector<std::uint32_t>;

TEST_F(CacheTest, UpdateCachedFlagRewritesOnlyTheNamedFlag) {
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(1, "一")}));
  struct Step {
    const char* flag;
    bool on;
    bool unread, starred;
  };
  // The steps build on each other in one row. Unread is the inverse of "seen", so turning "seen"
  // off in step three sets unread while the star from step two stays. "deleted" has no field here:
  // it succeeds and changes nothing.
  for (auto s : {Step{"seen", true, false, false}, Step{"flagged", true, false, true}, Step{"seen", false, true, true},
                 Step{"deleted", false, true, true}, Step{"flagged", false, true, false}}) {
    SCOPED_TRACE(std::string(s.flag) + (s.on ? " on" : " off"));
    auto r = update_cached_flag(*store, "a@x.cn", "inbox", 1, s.flag, s.on);
    ASSERT_TRUE(r) << r.error();
    auto m = folder("a@x.cn", "inbox").at(0);
    EXPECT_EQ(m.unread, s.unread);
    EXPECT_EQ(m.starred, s.starred);
    EXPECT_EQ(m.subject, "一");
  }
}

TEST_F(CacheTest, UpdateCachedFlagOfMissingOrBrokenRows) {
  // Flagging a mail that is not cached succeeds and must not create a row.
  EXPECT_TRUE(update_cached_flag(*store, "a@x.cn", "inbox", 9, "seen", true));
  EXPECT_EQ(scalar("SELECT count(*) FROM mails"), 0);

  // The uid column is valid, only the stored JSON holds the uid as a string. The error thus comes
  // from parsing that text: column 10 is the closing quote of "3" in {"uid":"3"}.
  exec("INSERT INTO mails(id,account,folder,uid,has_att,text,json) VALUES(3<<31,'a@x.cn','inbox',3,0,'','{\"uid\":\"3\"}')");
  auto bad = update_cached_flag(*store, "a@x.cn", "inbox", 3, "seen", true);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid type: string \"3\", expected u32 at line 1 column 10");
}

TEST_F(CacheTest, DeletesLeaveOtherAccountsAndMessages) {
  // Both accounts share uids and subjects, so a deletion that leaves account or folder out of its
  // condition removes too much and shows up below.
  for (const char* account : {"a@x.cn", "b@x.cn"}) {
    ASSERT_TRUE(replace_folder(*store, account, "inbox", {mail(2, "相同主题"), mail(1, "相同主题")}));
    ASSERT_TRUE(replace_folder(*store, account, "sent", {mail(2, "相同主题")}));
  }
  ASSERT_TRUE(delete_cached_mail(*store, "a@x.cn", "inbox", 2));
  EXPECT_EQ(uids(folder("a@x.cn", "inbox")), V{1});
  EXPECT_EQ(uids(folder("a@x.cn", "sent")), V{2});
  // Three index rows less the one deleted; uid 2 in "sent" is another mail and stays.
  EXPECT_EQ(scalar("SELECT count(*) FROM mails_fts WHERE account='a@x.cn'"), 2);

  ASSERT_TRUE(delete_account_cache(*store, "a@x.cn"));
  EXPECT_EQ(scalar("SELECT count(*) FROM mails WHERE account='a@x.cn'"), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM mails_fts WHERE account='a@x.cn'"), 0);
  EXPECT_EQ(uids(folder("b@x.cn", "inbox")), (V{2, 1}));
  // uid 2 appears twice, once for each folder.
  EXPECT_EQ(uids(search("相同主题", "b@x.cn")), (V{2, 2, 1}));
}

TEST_F(CacheTest, AccountsNoLongerListedLeaveBothTables) {
  for (const char* account : {"a@x.cn", "b@x.cn", "c@x.cn"})
    ASSERT_TRUE(replace_folder(*store, account, "inbox", {mail(1, "相同主题")}));
  // The list names the accounts to keep, not those to delete.
  ASSERT_TRUE(delete_unlisted_accounts_cache(*store, {"b@x.cn"}));
  EXPECT_EQ(scalar("SELECT count(*) FROM mails WHERE account<>'b@x.cn'"), 0);
  EXPECT_EQ(scalar("SELECT count(*) FROM mails_fts WHERE account<>'b@x.cn'"), 0);
  // Matching by text shows that the removed accounts' words have left the index as well.
  EXPECT_EQ(scalar("SELECT count(*) FROM mails_fts WHERE mails_fts MATCH '相同主题'"), 1);
  EXPECT_EQ(uids(folder("b@x.cn", "inbox")), V{1});
}

TEST_F(CacheTest, AnAccountDeletionIsOneTransaction) {
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(2, "相同主题"), mail(1, "相同主题")}));
  // The index cannot be changed: the mail rows must stay with it.
  exec("DROP TABLE mails_fts");
  auto refused = delete_account_cache(*store, "a@x.cn");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "本地缓存错误：no such table: mails_fts");
  // Both rows are still there, so the failed call left no half-done deletion behind.
  EXPECT_EQ(scalar("SELECT count(*) FROM mails WHERE account='a@x.cn'"), 2);
}

TEST_F(CacheTest, AFolderOfAnAccountNoLongerListedIsNotWritten) {
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(1, "旧")}));
  bool asked = false;
  // The comma expression records the call and then returns false. A refusal counts as success, not
  // as an error, and the old mail stays.
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(2, "新")}, std::nullopt, [&] { return asked = true, false; }));
  EXPECT_TRUE(asked);
  EXPECT_EQ(uids(folder("a@x.cn", "inbox")), V{1});
  // With consent the same call replaces the whole folder, so uid 1 is gone.
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(2, "新")}, std::nullopt, [] { return true; }));
  EXPECT_EQ(uids(folder("a@x.cn", "inbox")), V{2});
}

TEST_F(CacheTest, RepliesAreCompactArrays) {
  EXPECT_EQ(mail_items_json({}), "[]");
  MailItem m = mail(1, "一");
  m.account = "a@x.cn";
  std::string one;
  mail_item_to_json(one, m);
  // Equal items are not merged, and no space follows the comma.
  EXPECT_EQ(mail_items_json({m, m}), "[" + one + "," + one + "]");
}

}  // namespace
}  // namespace tolvard::test
