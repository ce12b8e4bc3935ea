/*
 * Checks which mails a search returns, in what order and from which account, on both the LIKE scan
 * for short queries and the full-text path. The fixture fills two accounts through the store; rows
 * the store would not write itself are added through the side connection, to show that reading
 * skips them without an error.
 */
#include "cache_fixture.hpp"

namespace tolvard::test {
namespace {

using V = std::vector<std::uint32_t>;

class SearchMails : public CacheTest {
 protected:
  // The base SetUp must run first, since it opens the store used here.
  void SetUp() override {
    CacheTest::SetUp();
    ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox",
                               {mail(7, "会议纪要", "见附件", true), mail(6, "他说\"你好\"吧"), mail(5, "路径", "C:\\dir\\文件"),
                                mail(4, "a_b"), mail(3, "ab test"), mail(2, "仅含 5 个"), mail(1, "折扣 5% 优惠")}));
    ASSERT_TRUE(replace_folder(*store, "b@x.cn", "sent", {mail(8, "会议安排")}));
  }
};

TEST_F(SearchMails, MatchesLiterallyOnBothPaths) {
  struct Case {
    std::string query;
    std::string account;
    bool att;
    V want;
  };
  // Queries of one or two characters take the scan and longer ones the index. White space around a
  // query is trimmed before counting, including U+3000, U+2009 and U+0085, and a query of nothing
  // else finds nothing.
  std::vector<Case> cases = {
      {"5%", "", false, {1}},           // the percent sign is no wildcard
      {"a_", "", false, {4}},           // nor the underscore: "ab" does not match
      {"\\", "", false, {5}},           // a backslash matches itself
      {"AB", "", false, {3}},           // LIKE ignores ASCII case
      {"会议", "", false, {8, 7}},       // two CJK characters (six bytes) still scan
      {"会议", "a@x.cn", false, {7}},
      {"会议", "", true, {7}},
      {"会议纪要", "", false, {7}},      // full-text path
      {"AB TEST", "", false, {3}},
      {"C:\\dir", "", false, {5}},
      {"\"你好\"", "", false, {6}},      // quotation marks are part of the phrase
      {"说\"你", "", false, {6}},
      {"你好 OR 会议", "", false, {}},   // no query syntax leaks through
      {"  会议\u3000", "", false, {8, 7}},
      {"\u2009a_\u0085", "", false, {4}},
      {" \t\u3000\u00a0 ", "", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto got = search(c.query, c.account, c.att);
    EXPECT_EQ(uids(got), c.want);
    // Uid 8 exists only in the second account, so the uid tells which account the search must fill
    // in.
    for (const auto& m : got) EXPECT_EQ(m.account, m.uid == 8 ? "b@x.cn" : "a@x.cn");
  }
}

TEST_F(SearchMails, ReturnsAtMost200NewestAndSkipsUnreadableRows) {
  std::vector<MailItem> many;
  // 250 mails with uids 1000 to 1249; the newest 200 are 1249 down to 1050.
  for (std::uint32_t uid = 1000; uid < 1250; ++uid) many.push_back(mail(uid, "批量通知"));
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "junk", many));
  // Two characters scan and four use the index, so the limit is checked on both paths.
  for (const char* q : {"批量", "批量通知"}) {
    auto got = search(q);
    ASSERT_EQ(got.size(), 200u) << q;
    EXPECT_EQ(got.front().uid, 1249u);
    EXPECT_EQ(got.back().uid, 1050u);
  }

  // One row holds JSON that breaks off, the other a blob instead of text. The ids follow the
  // uid<<31 scheme the store uses.
  exec("INSERT INTO mails(id,account,folder,uid,has_att,text,json) VALUES"
       " (2000<<31,'a@x.cn','spam',2000,0,'坏行 坏行','{\"uid\":'), (2001<<31,'a@x.cn','spam',2001,0,'坏行 坏行',x'7b7d')");
  // The index row must carry the mail's id as its rowid, or the full-text search would never reach
  // the bad rows and the check below would prove nothing.
  exec("INSERT INTO mails_fts(rowid,account,folder,uid,text) SELECT id,account,folder,uid,text FROM mails"
       " WHERE folder='spam'");
  // Two characters for the scan, then four, counting the space, for the index.
  EXPECT_TRUE(search("坏行").empty());
  EXPECT_TRUE(search("坏行 坏").empty());
}

TEST_F(CacheTest, CachedFolderFillsAccountAndSkipsUnreadableRows) {
  // A folder without rows gives an empty list, not an error.
  EXPECT_TRUE(folder("a@x.cn", "drafts").empty());
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(3, "三"), mail(1, "一")}));
  // An array, a bare number and an object with text after it: none of them is a readable mail, so
  // 2, 4 and 5 are left out and 3 and 1 keep their order.
  exec("INSERT INTO mails(id,account,folder,uid,has_att,text,json) VALUES (2<<31,'a@x.cn','inbox',2,0,'','[1,2]'),"
       " (4<<31,'a@x.cn','inbox',4,0,'',42), (5<<31,'a@x.cn','inbox',5,0,'','{}  x')");
  auto got = folder("a@x.cn", "inbox");
  EXPECT_EQ(uids(got), (std::vector<std::uint32_t>{3, 1}));
  for (const auto& m : got) EXPECT_EQ(m.account, "a@x.cn");
}

}  // namespace
}  // namespace tolvard::test
