// A folder is replaced on every sync, mostly with the list it already holds.
// Re-tokenising every row into the trigram index would block the window's own
// cache reads for up to a second, so only rows that vanished or changed are
// deleted and only new or changed rows inserted; the result, and its one
// transaction, are the same as deleting the folder and inserting the list.
#include <unordered_map>
#include <unordered_set>

#include "cache_statements.hpp"
#include "mail_cache.hpp"
#include "folder_source_rows.hpp"
#include "row_reads.hpp"

namespace tolvard {

namespace {

// Rolls back an open transaction unless it was committed, however the
// operation ends.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, sql::rollback, nullptr, nullptr, nullptr);
  }
  Result<void> begin() { return exec_sql(db_, sql::begin); }
  Result<void> commit() { return exec_sql(db_, sql::commit); }

 private:
  sqlite3* db_;
};

struct NewRow {
  const MailItem* item;
  std::string text;
  std::string json;
};

// The search text: the searched fields, one per line.
std::string search_text(const MailItem& m) {
  std::string out;
  out.reserve(m.from_name.size() + m.from_address.size() + m.subject.size() + m.to.size() + m.body.size() + 4);
  for (const std::string* part : {&m.from_name, &m.from_address, &m.subject, &m.to}) out.append(*part) += '\n';
  return out += m.body;
}

Result<std::unordered_map<std::uint32_t, std::string>> cached_rows(sqlite3* db, std::string_view account,
                                                                   std::string_view folder) {
  auto stmt = prepare_for_folder(db, sql::select_folder_rows, account, folder);
  if (!stmt) return fail(stmt.error());
  std::unordered_map<std::uint32_t, std::string> rows;
  while (true) {
    auto more = stmt->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    // A row that cannot be read as text never equals a written item, so it
    // is rewritten.
    auto json = stmt->text(1);
    rows.emplace(static_cast<std::uint32_t>(stmt->integer(0)), json ? std::string(*json) : std::string());
  }
  return rows;
}

// Deletes the index rows of the folder except one per kept uid, and returns
// the kept uids that had no index row.
Result<std::unordered_set<std::uint32_t>> prune_index(sqlite3* db, std::string_view account, std::string_view folder,
                                                      std::unordered_set<std::uint32_t> kept) {
  std::vector<std::int64_t> doomed;
  {
    auto stmt = prepare_for_folder(db, sql::select_folder_fts_rows, account, folder);
    if (!stmt) return fail(stmt.error());
    while (true) {
      auto more = stmt->step();
      if (!more) return fail(more.error());
      if (!*more) break;
      // erase() leaves later duplicates of a kept uid to be deleted.
      if (kept.erase(static_cast<std::uint32_t>(stmt->integer(1))) == 0) doomed.push_back(stmt->integer(0));
    }
  }
  if (!doomed.empty()) {
    auto del = Statement::prepare(db, sql::delete_fts_row);
    if (!del) return fail(del.error());
    for (std::int64_t rowid : doomed) {
      if (auto r = del->bind(1, rowid); !r) return fail(r.error());
      if (auto r = del->run(); !r) return fail(r.error());
    }
  }
  return kept;
}

// Binds ?3 (uid) and ?4.. in turn, then runs the statement.
template <class... Values>
Result<void> run_for_uid(Statement& stmt, std::uint32_t uid, const Values&... values) {
  if (auto r = stmt.bind(3, std::int64_t{uid}); !r) return r;
  [[maybe_unused]] int index = 4;
  Result<void> bound;
  ((bound = bound ? stmt.bind(index++, values) : bound), ...);
  if (!bound) return bound;
  return stmt.run();
}

Result<void> insert_rows(sqlite3* db, std::string_view account, std::string_view folder,
                         const std::vector<NewRow>& rows) {
  auto mail = prepare_for_folder(db, sql::insert_mail, account, folder);
  if (!mail) return fail(mail.error());
  auto fts = prepare_for_folder(db, sql::insert_mail_fts, account, folder);
  if (!fts) return fail(fts.error());
  for (const NewRow& row : rows) {
    std::int64_t has_att = row.item->attachments.empty() ? 0 : 1;
    if (auto r = run_for_uid(*mail, row.item->uid, has_att, row.text, row.json); !r) return r;
    if (auto r = run_for_uid(*fts, row.item->uid, row.text); !r) return r;
  }
  return {};
}

Result<void> insert_index_rows(sqlite3* db, std::string_view account, std::string_view folder,
                               const std::unordered_set<std::uint32_t>& uids,
                               const std::vector<MailItem>& items) {
  if (uids.empty()) return {};
  auto fts = prepare_for_folder(db, sql::insert_mail_fts, account, folder);
  if (!fts) return fail(fts.error());
  for (const MailItem& item : items) {
    if (!uids.contains(item.uid)) continue;
    if (auto r = run_for_uid(*fts, item.uid, search_text(item)); !r) return r;
  }
  return {};
}

}  // namespace

Result<void> replace_folder(Store& store, std::string_view account, std::string_view folder,
                            const std::vector<MailItem>& items, const std::optional<FolderSource>& source) {
  return store.with_connection([&](sqlite3* db) -> Result<void> {
    Transaction tx(db);
    if (auto r = tx.begin(); !r) return r;
    auto cached = cached_rows(db, account, folder);
    if (!cached) return fail(cached.error());

    // A cached row stays when the list holds its uid with the same JSON. A
    // uid that comes again later in the list is inserted, so that a repeated
    // uid fails on the primary key exactly as a full rewrite would.
    std::unordered_set<std::uint32_t> seen, kept;
    std::vector<NewRow> inserts;
    for (const MailItem& item : items) {
      std::string json;
      mail_item_to_json(json, item);
      auto it = cached->find(item.uid);
      bool first = seen.insert(item.uid).second;
      if (first && it != cached->end() && it->second == json) {
        kept.insert(item.uid);
      } else {
        inserts.push_back({&item, search_text(item), std::move(json)});
      }
    }

    // An unchanged folder is left alone, index included: that is the common
    // case, and it then costs one read of the folder.
    if (kept.size() != cached->size() || !inserts.empty()) {
      auto del = prepare_for_folder(db, sql::delete_mail, account, folder);
      if (!del) return fail(del.error());
      for (const auto& [uid, json] : *cached) {
        if (kept.contains(uid)) continue;
        if (auto r = run_for_uid(*del, uid); !r) return r;
      }
      auto unindexed = prune_index(db, account, folder, kept);
      if (!unindexed) return fail(unindexed.error());
      if (auto r = insert_index_rows(db, account, folder, *unindexed, items); !r) return r;
      if (auto r = insert_rows(db, account, folder, inserts); !r) return r;
    }
    if (auto r = write_folder_source(db, account, folder, source); !r) return r;
    return tx.commit();
  });
}

}  // namespace tolvard
