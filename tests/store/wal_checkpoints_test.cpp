#include <filesystem>

#include "cache_fixture.hpp"
#include "wal_checkpoints.hpp"

namespace tolvard::test {
namespace {

constexpr int N = WalCheckpoints::log_pages;

TEST(WalCheckpoints, CopiesAfterACommitNoHeavierThanTheOneBefore) {
  struct Step {
    int frames;  // the log's size after the commit
    bool copies;
  };
  const Step steps[] = {
      {100, false}, {400, false}, {500, false}, {800, false}, {900, false},
      {1200, false},  // 300 pages, more than the 100 before: put off
      {1300, true},   // the next, lighter commit copies
      {1100, false},  // the log started again: 1,100 pages written, a heavy commit
      {1200, true},
      {300, false},   {1000, false},
      {2100, true},   // past twice the usual size even a heavier commit copies
  };
  WalCheckpoints pacing;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frames);
    EXPECT_EQ(pacing.after_commit(s.frames), s.copies);
  }
}

// Syncs through a real file: the log is copied back often enough to stay
// within its bound, and nothing written is lost on the way.
TEST_F(CacheTest, TheLogStaysBoundedOverManySyncs) {
  std::string body;
  for (int i = 0; i < 600; ++i) body += "同步正文";
  for (std::uint32_t round = 0; round < 300; ++round) {
    std::vector<MailItem> items;
    for (std::uint32_t uid = 5; uid > 0; --uid) items.push_back(mail(uid, "第几轮", body));
    ASSERT_TRUE(replace_folder(*store, "a@x.cn", "f" + std::to_string(round), items));
  }
  auto log = std::filesystem::file_size(dir / "cache.db-wal");
  auto page = static_cast<std::uintmax_t>(scalar("PRAGMA page_size"));
  EXPECT_LT(log, (2 * N + 200) * (page + 24));
  EXPECT_GT(scalar("PRAGMA page_count"), 3 * N);  // far more went through the log than it holds
  EXPECT_EQ(uids(folder("a@x.cn", "f0")), (std::vector<std::uint32_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(uids(folder("a@x.cn", "f299")), (std::vector<std::uint32_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(scalar("SELECT count(*) FROM mails_fts WHERE mails_fts MATCH '\"同步正文\"'"), 1500);
}

}  // namespace
}  // namespace tolvard::test
