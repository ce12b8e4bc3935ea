/*
 * Applies single changes to the mail cache: one message's flag, the removal of one message, and
 * the removal of whole accounts. Each public function does its work inside the store's
 * with_connection callback and returns the first error it meets. Deletions that touch several
 * tables run in one transaction and commit only after every statement has succeeded. Index rows
 * are always deleted before the mail rows, since they are found through them.
 */
#include <algorithm>

#include "cache_statements.hpp"
#include "mail_cache.hpp"
#include "row_reads.hpp"
#include "transaction.hpp"

namespace tolvard {

namespace {

// The SQL must take the uid as ?3, after account and folder. The uid is widened to 64 bits because
// values above 2147483647 do not fit a signed 32-bit integer.
Result<Statement> prepare_for_mail(sqlite3* db, const char* sql, std::string_view account, std::string_view folder,
                                   std::uint32_t uid) {
  auto stmt = prepare_for_folder(db, sql, account, folder);
  if (!stmt) return stmt;
  if (auto r = stmt->bind(3, std::int64_t{uid}); !r) return fail(r.error());
  return stmt;
}

Result<void> run_for_mail(sqlite3* db, const char* sql, std::string_view account, std::string_view folder,
                          std::uint32_t uid) {
  auto stmt = prepare_for_mail(db, sql, account, folder, uid);
  if (!stmt) return fail(stmt.error());
  return stmt->run();
}

// The cached JSON of one message, or none when it is absent or cannot be
// read: the server already holds the flag, so a cache miss is no failure.
std::optional<std::string> read_cached_json(sqlite3* db, std::string_view account, std::string_view folder,
                                            std::uint32_t uid) {
  auto stmt = prepare_for_mail(db, sql::select_mail, account, folder, uid);
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  auto json = stmt->text(0);
  if (!json) return std::nullopt;
  return std::string(*json);
}

// A failure returns at once with the earlier deletes already done, so callers open a transaction
// first and commit only on success.
Result<void> delete_account_rows(sqlite3* db, std::string_view account) {
  for (const char* sql : sql::delete_account) {
    auto stmt = Statement::prepare(db, sql);
    if (!stmt) return fail(stmt.error());
    if (auto r = stmt->bind(1, account); !r) return r;
    if (auto r = stmt->run(); !r) return r;
  }
  return {};
}

}  // namespace

// Only the json column is rewritten; the searchable text and the index stay as they are, as
// neither flag is part of the key. A message that is not cached counts as success, but cached JSON
// that does not parse is an error.
Result<void> update_cached_flag(Store& store, std::string_view account, std::string_view folder, std::uint32_t uid,
                                std::string_view flag, bool on) {
  return store.with_connection([&](sqlite3* db) -> Result<void> {
    auto json = read_cached_json(db, account, folder, uid);
    if (!json) return {};
    auto item = mail_item_from_json_str(*json);
    if (!item) return fail(item.error());
    // The cache stores the opposite of the server's flag: "seen" switched on makes unread false.
    if (flag == "seen") item->unread = !on;
    if (flag == "flagged") item->starred = on;
    std::string updated;
    mail_item_to_json(updated, *item);
    auto stmt = prepare_for_mail(db, sql::update_mail_json, account, folder, uid);
    if (!stmt) return fail(stmt.error());
    if (auto r = stmt->bind(4, updated); !r) return r;
    return stmt->run();
  });
}

Result<void> delete_cached_mail(Store& store, std::string_view account, std::string_view folder, std::uint32_t uid) {
  return store.with_connection([&](sqlite3* db) -> Result<void> {
    Transaction tx(db);
    if (auto r = tx.begin(); !r) return r;
    // This statement finds the index row by the mail's id in the mails table; with the two deletes
    // swapped it would match nothing and leave the index row behind. A uid that is not cached
    // matches no row in either.
    if (auto r = run_for_mail(db, sql::delete_mail_fts, account, folder, uid); !r) return r;
    if (auto r = run_for_mail(db, sql::delete_mail, account, folder, uid); !r) return r;
    return tx.commit();
  });
}

Result<void> delete_account_cache(Store& store, std::string_view account) {
  return store.with_connection([&](sqlite3* db) -> Result<void> {
    Transaction tx(db);
    if (auto r = tx.begin(); !r) return r;
    if (auto r = delete_account_rows(db, account); !r) return r;
    return tx.commit();
  });
}

// An empty list removes the cached rows of every account, so the caller must pass the complete
// list. With "a" and "b" cached and only "a" listed, just the rows of "b" go.
Result<void> delete_unlisted_accounts_cache(Store& store, const std::vector<std::string>& listed) {
  return store.with_connection([&](sqlite3* db) -> Result<void> {
    Transaction tx(db);
    if (auto r = tx.begin(); !r) return r;
    // Names are collected first and the select's scope ends before any delete, so no cursor is
    // reading the tables while their rows go.
    std::vector<std::string> unlisted;
    {
      auto stmt = Statement::prepare(db, sql::select_cached_accounts);
      if (!stmt) return fail(stmt.error());
      while (true) {
        auto more = stmt->step();
        if (!more) return fail(more.error());
        if (!*more) break;
        auto account = stmt->text(0);
        // The name is copied into the vector because SQLite's column text is valid only until the
        // next step. A row whose name cannot be read is skipped, so nothing is deleted on its
        // account.
        if (account && std::find(listed.begin(), listed.end(), *account) == listed.end())
          unlisted.emplace_back(*account);
      }
    }
    for (const std::string& account : unlisted) {
      if (auto r = delete_account_rows(db, account); !r) return r;
    }
    return tx.commit();
  });
}

}  // namespace tolvard
