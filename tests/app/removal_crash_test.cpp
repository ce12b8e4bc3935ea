// remove_account killed with SIGKILL at random moments, in a real host
// process on a real cache file: whatever the moment, once the host starts
// again nothing of a removed account can be found, and nothing of ours is
// left lying in the data folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <thread>

#include "accounts_file.hpp"
#include "core_lab.hpp"
#include "mail_cache.hpp"
#include "password_entry.hpp"

namespace tolvard::core_test {
namespace {
namespace fs = std::filesystem;

AccountConfig account(std::string id) {
  AccountConfig a;
  a.id = a.address = std::move(id);
  a.name = "账号";
  a.imap_host = a.smtp_host = "localhost";
  a.imap_port = 1;  // the watchers never reach a server; no test needs one
  a.smtp_port = 1;
  return a;
}

std::vector<MailItem> folder_of(const std::string& word, int count) {
  std::vector<MailItem> items;
  for (int uid = count; uid > 0; --uid) {
    MailItem m;
    m.uid = static_cast<std::uint32_t>(uid);
    m.subject = word + " " + std::to_string(uid);
    m.body = "正文 " + word + std::string(2000, 'x');
    items.push_back(std::move(m));
  }
  return items;
}

std::int64_t count(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  std::int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
  sqlite3_finalize(stmt);
  return n;
}

TEST(RemovalCrash, NothingOfARemovedAccountSurvivesAKillAndARestart) {
  AppDataFolder data = AppDataFolder::from_environment();
  fs::path folder = data.ensure().value();
  std::mt19937 random(20261231);
  const std::string gone = "gone@x.cn", kept = "kept@x.cn";
  int removed = 0;
  // Round 0 lets the removal finish and measures it; the others kill the
  // host at a random moment within that time.
  std::chrono::microseconds removal_time{0};
  for (int round = 0; round <= 12; ++round) {
    fs::remove(folder / "cache.db");
    fs::remove(folder / "cache.db-wal");
    fs::remove(folder / "cache.db-shm");
    ASSERT_TRUE(save_accounts(data, {account(gone), account(kept)}));
    ASSERT_TRUE(save_password(gone, SecretString("pw")));
    {
      auto store = Store::open(folder / "cache.db").value();
      for (const char* f : {"inbox", "sent", "junk"}) {
        ASSERT_TRUE(replace_folder(*store, gone, f, folder_of("消失的词", 200)));
        ASSERT_TRUE(replace_folder(*store, kept, f, folder_of("保留的词", 5)));
      }
    }

    {
      HeadlessProcess host;
      auto sent = std::chrono::steady_clock::now();
      std::thread request([&] { host.command("remove_account", R"({"id":"gone@x.cn"})"); });
      if (round == 0) {
        request.join();
        removal_time = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sent);
      } else {
        std::uniform_int_distribution<std::int64_t> moment(0, removal_time.count());
        std::this_thread::sleep_until(sent + std::chrono::microseconds(moment(random)));
      }
      host.kill();
      if (request.joinable()) request.join();
    }

    auto accounts = load_accounts(data).value();
    bool listed = std::any_of(accounts.begin(), accounts.end(), [&](const AccountConfig& a) { return a.id == gone; });
    HeadlessProcess restarted;
    for (const char* query : {"消失的词", "消失", "正文"}) {
      std::string args = std::string(R"({"query":")") + query + R"(","hasAttachment":false})";
      auto found = restarted.command("search_mails", args);
      ASSERT_EQ(found.status, 200) << found.body;
      if (!listed) {
        EXPECT_EQ(found.body.find("gone@x.cn"), std::string::npos) << "round " << round << ", " << query;
      }
    }
    EXPECT_NE(restarted.command("search_mails", R"({"query":"保留的词","hasAttachment":false})").body, "[]");
    if (HasFailure()) ADD_FAILURE() << restarted.log();
    restarted.kill();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "cache.db").c_str(), &db), SQLITE_OK);
    std::int64_t rows = count(db, "SELECT count(*) FROM mails WHERE account='gone@x.cn'");
    std::int64_t indexed = count(db, "SELECT count(*) FROM mails_fts WHERE mails_fts MATCH '消失的词'");
    sqlite3_close(db);
    if (listed) {
      EXPECT_EQ(rows, 600) << "round " << round;
      EXPECT_EQ(indexed, 600) << "round " << round;
    } else {
      ++removed;
      EXPECT_EQ(rows, 0) << "round " << round;
      EXPECT_EQ(indexed, 0) << "round " << round;
    }
    for (const auto& e : fs::directory_iterator(folder))
      EXPECT_FALSE(e.path().filename().string().starts_with(".accounts.json.")) << e.path();
  }
  // Some kills must have come after the list was saved.
  EXPECT_GT(removed, 0);
}

}  // namespace
}  // namespace tolvard::core_test
