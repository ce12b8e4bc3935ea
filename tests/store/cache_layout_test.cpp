// The cache's layout: searches return exactly what the first releases'
// statements return, and a cache written by them migrates in place.
#include <algorithm>
#include <filesystem>
#include <random>
#include <tuple>

#include "cache_fixture.hpp"
#include "first_layout.hpp"

namespace tolvard::test {
namespace {

namespace fs = std::filesystem;

struct Folder {
  std::string account, name;
  std::vector<MailItem> items;
};

// Three accounts with three folders each. Uids repeat across folders, as
// they do on a server, so equal uids meet in every search; some words are in
// nearly every message, so the limit of 200 cuts most lists.
std::vector<Folder> corpus() {
  const char* words[] = {"会议", "项目进度", "报告", "5%", "a_b", "ab", "C:\\dir", "\"引号\"", "你好", "周报",
                         "x", "发票", "北京出差", "the", "THE"};
  std::mt19937 rng(7);
  std::vector<Folder> out;
  for (const char* account : {"a@x.cn", "b@x.cn", "c@x.cn"}) {
    for (const char* name : {"inbox", "sent", "junk"}) {
      Folder f{account, name, {}};
      std::uint32_t uid = 4000;
      for (int i = 0; i < 90; ++i) {
        uid -= 1 + rng() % 40;
        std::string subject, body;
        for (int w = 0; w < 3; ++w) subject += words[rng() % std::size(words)];
        for (int w = 0; w < 6; ++w) body += std::string(words[rng() % std::size(words)]) + " ";
        f.items.push_back(mail(uid, subject, body, rng() % 4 == 0));
      }
      out.push_back(std::move(f));
    }
  }
  return out;
}

struct Query {
  std::string query, account;
  bool att;
};

const std::vector<Query> queries = {
    {"会议", "", false},         {"会议", "b@x.cn", false},   {"会议", "", true},           {"会", "c@x.cn", true},
    {"x", "", false},            {"5%", "", false},           {"a_", "", false},            {"\\", "", false},
    {"AB", "", false},           {"张三", "", false},         {"不存在", "", false},        {"无", "a@x.cn", false},
    {"项目进度", "", false},     {"项目进度", "a@x.cn", true}, {"zhang@example", "", false}, {"\"引号\"", "", false},
    {"C:\\dir", "", false},      {"北京出差", "c@x.cn", false}, {"THE", "", false},          {"没有这个词", "", false},
    {"你好 OR 会议", "", false}, {"  周报\u3000", "", false},  {"发票", "", true},
};

// Equal uids have no order among themselves, and at the limit the list may
// end inside a run of equal uids: the uids must agree in order, and every
// run except such a last one must hold the same items.
void expect_same_results(std::vector<MailItem> got, std::vector<MailItem> want) {
  ASSERT_EQ(uids(got), uids(want));
  if (got.size() == 200) {
    std::uint32_t last = got.back().uid;
    std::erase_if(got, [&](const MailItem& m) { return m.uid == last; });
    std::erase_if(want, [&](const MailItem& m) { return m.uid == last; });
  }
  auto key = [](const MailItem& m) { return std::tie(m.uid, m.account, m.folder, m.subject, m.body); };
  auto order = [&](const MailItem& l, const MailItem& r) { return key(l) < key(r); };
  std::sort(got.begin(), got.end(), order);
  std::sort(want.begin(), want.end(), order);
  EXPECT_EQ(got, want);
}

class CacheLayout : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    folders = corpus();
    for (auto& f : folders) {
      for (auto& m : f.items) m.folder = f.name;  // tells rows of equal uid apart
    }
  }
  std::vector<Folder> folders;
};

TEST_F(CacheLayout, SearchesReturnWhatTheFirstStatementsReturn) {
  sqlite3* first = open_first_layout((dir / "first.db").string());
  for (const auto& f : folders) {
    ASSERT_TRUE(replace_folder(*store, f.account, f.name, f.items));
    insert_first_layout(first, f.account, f.name, f.items);
  }
  int cut = 0;
  for (const auto& q : queries) {
    SCOPED_TRACE(q.query + " / " + q.account + (q.att ? " / att" : ""));
    auto want = first_layout_search(first, q.query, q.account, q.att);
    cut += want.size() == 200;
    expect_same_results(search(q.query, q.account, q.att), want);
  }
  EXPECT_GE(cut, 4);  // the limit is exercised on both paths
  sqlite3_close(first);
}

TEST_F(CacheLayout, AFirstLayoutCacheMigratesInPlace) {
  store.reset();
  sqlite3_close(side);
  fs::remove(dir / "cache.db");
  sqlite3* first = open_first_layout((dir / "cache.db").string());
  for (const auto& f : folders) insert_first_layout(first, f.account, f.name, f.items);
  // Index rows whose mail an older build's removal had already deleted.
  ASSERT_EQ(sqlite3_exec(first,
                         "INSERT INTO mails_fts(account,folder,uid,text) VALUES('gone@x.cn','inbox',1,'留下的会议')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(first);
  fs::copy_file(dir / "cache.db", dir / "before.db");
  first = open_first_layout((dir / "before.db").string());

  for (int open = 0; open < 2; ++open) {  // the second start finds it migrated
    auto opened = Store::open(dir / "cache.db");
    ASSERT_TRUE(opened) << opened.error();
    store = std::move(*opened);
    ASSERT_EQ(sqlite3_open((dir / "cache.db").c_str(), &side), SQLITE_OK);
    EXPECT_EQ(scalar("PRAGMA user_version"), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM mails"), 810);
    EXPECT_EQ(scalar("SELECT count(*) FROM mails_fts"), 810);
    EXPECT_EQ(scalar("SELECT count(*) FROM mails m JOIN mails_fts f ON f.rowid=m.id AND f.text=m.text"
                     " WHERE m.id>>31=m.uid"),
              810);
    EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE name LIKE 'mails_v0%'"), 0);
    for (const auto& f : folders) {
      auto got = folder(f.account, f.name);
      for (auto& m : got) m.account.clear();
      EXPECT_EQ(got, f.items) << f.account << " " << f.name;
    }
    for (const auto& q : queries) {
      SCOPED_TRACE(q.query);
      expect_same_results(search(q.query, q.account, q.att), first_layout_search(first, q.query, q.account, q.att));
    }
    EXPECT_TRUE(search("留下的会议").empty());
    // It goes on working as a cache.
    ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(9000, "迁移之后")}));
    EXPECT_EQ(uids(search("迁移之后")), std::vector<std::uint32_t>{9000});
    ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", folders[0].items));
    store.reset();
    sqlite3_close(side);
  }
  sqlite3_close(first);
  side = nullptr;
}

TEST_F(CacheLayout, RowsOfOneUidShareItsRangeOfIds) {
  constexpr std::int64_t step = std::int64_t{1} << 31;
  // Someone holds the top of uid 7's range.
  exec("INSERT INTO mails(id,account,folder,uid,has_att,text,json) VALUES((7<<31)+2147483647,'a@x.cn','x',7,0,'',"
       "'{}')");
  ASSERT_TRUE(replace_folder(*store, "a@x.cn", "inbox", {mail(7, "七")}));
  ASSERT_TRUE(replace_folder(*store, "b@x.cn", "inbox", {mail(7, "七"), mail(4294967295u, "最大")}));
  EXPECT_EQ(scalar("SELECT id FROM mails WHERE account='a@x.cn' AND folder='inbox'"), 7 * step);
  EXPECT_EQ(scalar("SELECT id FROM mails WHERE account='b@x.cn' AND uid=7"), 7 * step + 1);
  EXPECT_EQ(scalar("SELECT id FROM mails WHERE uid=4294967295"), 4294967295 * step);
  EXPECT_EQ(uids(search("七")), (std::vector<std::uint32_t>{7, 7}));
  EXPECT_EQ(uids(search("张三")), (std::vector<std::uint32_t>{4294967295u, 7, 7}));
}

}  // namespace
}  // namespace tolvard::test
