// The incremental folder fetch against Dovecot and Cyrus: every reply and every cache
// it leaves equals what the whole fetch gives, and an unchanged folder costs
// the server a small fraction of the bytes.
#include <gtest/gtest.h>

#include <memory>

#include "byte_relay.hpp"
#include "folder_fetch.hpp"
#include "folder_sync.hpp"
#include "imap/imap_session.hpp"
#include "imap_lab_fixture.hpp"
#include "mail_cache.hpp"
#include "records_json.hpp"
#include "temp_dir.hpp"

namespace tolvard {
namespace {

constexpr std::size_t kBodyBytes = 20000;

std::string big_message(const std::string& subject) {
  std::string body;
  while (body.size() < kBodyBytes) body += "一行用来占位的正文 with some ASCII words.\r\n";
  return text_message(subject, body);
}

// Every row of both cache tables, in key order, as one text.
std::string table_dump(Store& store) {
  return store.with_connection([](sqlite3* db) {
    std::string out;
    for (const char* sql : {"SELECT account, folder, uid, has_att, text, json FROM mails ORDER BY account, folder, uid",
                            "SELECT account, folder, uid, text FROM mails_fts ORDER BY account, folder, uid"}) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
      while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
          auto text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
          out += text ? text : "<null>";
          out += '\x1f';
        }
        out += '\n';
      }
      sqlite3_finalize(st);
      out += "--\n";
    }
    return out;
  });
}

class FolderSyncTest : public ImapLab {
 protected:
  void SetUp() override {
    ImapLab::SetUp();
    relay = std::make_unique<lab::ByteRelay>(server().imaps_port());
    account = new_account();
    through_relay = account;
    through_relay.imap_port = relay->port();
  }

  // One fetch_folder as the command runs it (read the cache, sync through
  // the relay, replace the folder with the source), beside a whole fetch
  // straight to Dovecot into a second cache. The replies and the two caches
  // must be the same; returns the bytes the server sent for the sync.
  std::uint64_t sync_matches_whole(const std::string& key, std::optional<std::uint32_t> limit,
                                   std::optional<CachedFolder> cached_instead = std::nullopt) {
    CachedFolder cached = cached_instead ? *cached_instead : cached_folder_for_sync(*synced, account.id, key).value();
    relay->reset();
    auto got = sync_folder_blocking(through_relay, "secret", key, limit, ready_cached_folder(cached));
    std::uint64_t bytes = relay->from_server();
    auto want = fetch_folder_blocking(account, "secret", key, limit);
    if (!got || !want) {
      ADD_FAILURE() << (got ? want.error() : got.error());
      return bytes;
    }
    EXPECT_TRUE(got->source);
    EXPECT_EQ(mail_items_json(got->items), mail_items_json(*want));
    EXPECT_TRUE(replace_folder(*synced, account.id, key, got->items, got->source));
    EXPECT_TRUE(replace_folder(*whole, account.id, key, *want));
    EXPECT_EQ(table_dump(*synced), table_dump(*whole));
    return bytes;
  }

  void put(const std::string& mailbox, int from, int to) {
    for (int i = from; i <= to; ++i) server().put_message(account.address, mailbox, big_message("m" + std::to_string(i)));
  }
  Result<void> run_as_other_client(const std::string& mailbox, const std::vector<std::string>& commands) {
    auto session = connect_imap(account, "secret");
    if (!session) return fail(session.error());
    if (!mailbox.empty()) {
      if (auto s = session->select(mailbox); !s) return fail(s.error());
    }
    for (const auto& c : commands) {
      if (auto r = session->command(c); !r) return r;
    }
    session->logout();
    return {};
  }

  lab::TempDir dir;
  std::unique_ptr<Store> synced = Store::open(dir / "synced.db").value();
  std::unique_ptr<Store> whole = Store::open(dir / "whole.db").value();
  std::unique_ptr<lab::ByteRelay> relay;
  AccountConfig account, through_relay;
};

TEST_P(FolderSyncTest, ChangesOnTheServerGiveTheWholeFetchsReplyAndCache) {
  put("INBOX", 1, 6);
  const std::uint64_t first = sync_matches_whole("inbox", 5);
  EXPECT_GT(first, 5 * kBodyBytes);

  // Nothing changed: the listing of uids and flags only.
  EXPECT_LT(sync_matches_whole("inbox", 5), kBodyBytes / 2);

  // Flags set and cleared by another client.
  ASSERT_TRUE(run_as_other_client("INBOX", {"UID STORE 3 +FLAGS (\\Seen \\Flagged)", "UID STORE 6 +FLAGS (\\Seen)"}));
  EXPECT_LT(sync_matches_whole("inbox", 5), kBodyBytes / 2);
  ASSERT_TRUE(run_as_other_client("INBOX", {"UID STORE 3 -FLAGS (\\Flagged)"}));
  EXPECT_LT(sync_matches_whole("inbox", 5), kBodyBytes / 2);

  // One new message costs about its own bytes.
  put("INBOX", 7, 7);
  std::uint64_t one_new = sync_matches_whole("inbox", 5);
  EXPECT_GT(one_new, kBodyBytes);
  EXPECT_LT(one_new, kBodyBytes * 3 / 2);

  // Deleted messages: the range of 3 to 7 moves down to 1, 2, 3, 5, 7; only
  // the two the cache never held are fetched.
  ASSERT_TRUE(run_as_other_client("INBOX", {"UID STORE 4,6 +FLAGS (\\Deleted)", "EXPUNGE"}));
  std::uint64_t after_delete = sync_matches_whole("inbox", 5);
  EXPECT_GT(after_delete, 2 * kBodyBytes);
  EXPECT_LT(after_delete, kBodyBytes * 5 / 2);

  // More new messages than the limit: only new ones are in the range.
  put("INBOX", 8, 14);
  EXPECT_GT(sync_matches_whole("inbox", 5), 5 * kBodyBytes);
  EXPECT_LT(sync_matches_whole("inbox", 5), kBodyBytes / 2);

  // A larger limit reaches back to messages cached earlier and dropped
  // since; they are fetched again.
  EXPECT_TRUE(sync_matches_whole("inbox", std::nullopt));
  EXPECT_EQ(cached_folder_for_sync(*synced, account.id, "inbox")->items.size(), 12u);
}

TEST_P(FolderSyncTest, ANewUidValidityFetchesEverythingAgain) {
  put("Junk", 1, 3);
  sync_matches_whole("junk", 10);
  auto before = cached_folder_for_sync(*synced, account.id, "junk").value();
  ASSERT_TRUE(before.source);
  EXPECT_EQ(before.source->mailbox, "Junk");

  // The same name, a new mailbox: uids start again at 1 for other messages.
  // Cyrus deletes a special-use mailbox only once it has lost its use.
  std::vector<std::string> recreate = {"DELETE Junk", "CREATE Junk"};
  if (is_cyrus()) recreate = {"SETMETADATA Junk (/private/specialuse NIL)", "DELETE Junk", "CREATE Junk (USE (\\Junk))"};
  auto recreated = run_as_other_client("", recreate);
  ASSERT_TRUE(recreated) << recreated.error();
  for (int i = 1; i <= 2; ++i) server().put_message(account.address, "Junk", big_message("new " + std::to_string(i)));
  EXPECT_GT(sync_matches_whole("junk", 10), 2 * kBodyBytes);
  auto after = cached_folder_for_sync(*synced, account.id, "junk").value();
  ASSERT_TRUE(after.source);
  EXPECT_NE(after.source->uidvalidity, before.source->uidvalidity);
  ASSERT_EQ(after.items.size(), 2u);
  EXPECT_EQ(after.items[0].subject, "new 2");
}

TEST_P(FolderSyncTest, CachedRowsAreTrustedOnlyFromTheSameMailboxAndUidValidity) {
  put("INBOX", 1, 3);
  sync_matches_whole("inbox", 10);
  CachedFolder spoiled = cached_folder_for_sync(*synced, account.id, "inbox").value();
  for (MailItem& m : spoiled.items) m.subject = "stale";
  const FolderSource current = *spoiled.source;

  // Same source: the cached rows stand for the messages (the fetch reads no
  // bodies, so it cannot tell).
  auto trusted = sync_folder_blocking(account, "secret", "inbox", 10, ready_cached_folder(spoiled));
  ASSERT_TRUE(trusted) << trusted.error();
  EXPECT_EQ(trusted->items.at(0).subject, "stale");

  // Another mailbox behind the key, another UIDVALIDITY, or none known.
  for (auto source : {std::optional(FolderSource{"Archive", current.uidvalidity}),
                      std::optional(FolderSource{current.mailbox, current.uidvalidity + 1}),
                      std::optional<FolderSource>()}) {
    spoiled.source = source;
    EXPECT_GT(sync_matches_whole("inbox", 10, spoiled), 3 * kBodyBytes);
  }
}

TEST_P(FolderSyncTest, EmptyFolderAndServerRefusalsMatchTheWholeFetch) {
  put("INBOX", 1, 2);
  sync_matches_whole("inbox", 10);
  ASSERT_TRUE(run_as_other_client("INBOX", {"UID STORE 1:* +FLAGS (\\Deleted)", "EXPUNGE"}));
  sync_matches_whole("inbox", 10);
  EXPECT_TRUE(cached_folder_for_sync(*synced, account.id, "inbox")->items.empty());

  // A limit of 0 asks for "n+1:n" on either path. Dovecot refuses it (once
  // for the listing, then for the whole fetch, whose text is the reply);
  // Cyrus reads it as "n:n+1".
  put("INBOX", 3, 4);
  sync_matches_whole("inbox", 10);
  CachedFolder cached = cached_folder_for_sync(*synced, account.id, "inbox").value();
  auto got = sync_folder_blocking(account, "secret", "inbox", 0, ready_cached_folder(cached));
  auto want = fetch_folder_blocking(account, "secret", "inbox", 0);
  ASSERT_EQ(got.has_value(), want.has_value());
  if (got) {
    EXPECT_EQ(got->items.size(), 1u);
    EXPECT_EQ(mail_items_json(got->items), mail_items_json(*want));
  } else {
    EXPECT_EQ(got.error(), want.error());
  }
}

TOLVARD_ON_EVERY_IMAP_SERVER(FolderSyncTest);

}  // namespace
}  // namespace tolvard
