// A folder is replaced on every sync, mostly with the list it already holds.
// Re-tokenising every row into the trigram index would block the window's own
// cache reads for up to a second, so only rows that vanished or changed are
// deleted and only new or changed rows inserted; the result, and its one
// transaction, are the same as deleting the folder and inserting the list.
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "cache_statements.hpp"
#include "mail_cache.hpp"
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
  std::string text;  // written only for the rows that are inserted
  std::string json;
};

std::size_t search_text_size(const MailItem& m) {
  return m.from_name.size() + m.from_address.size() + m.subject.size() + m.to.size() + m.body.size() + 4;
}

// The search text: the searched fields, one per line.
std::string search_text(const MailItem& m) {
  std::string out;
  out.reserve(search_text_size(m));
  for (const std::string* part : {&m.from_name, &m.from_address, &m.subject, &m.to}) out.append(*part) += '\n';
  return out += m.body;
}

// Shown in place of the body of a message whose row SQLite cannot hold.
constexpr const char* kBodyTooLarge = "这封邮件过大，正文无法保存到本地缓存，因此不能在此显示。";
// Room for the row's other columns and SQLite's record header.
constexpr std::size_t kRowOverhead = 4096;

std::size_t row_limit(sqlite3* db) { return static_cast<std::size_t>(sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1)); }

// True without writing any JSON for all but huge items: JSON writes a byte
// as at most six, and the search text repeats a few fields.
bool surely_fits(const MailItem& m, std::size_t limit) {
  std::size_t bytes = m.folder.size() + m.message_id.size() + m.from_name.size() + m.from_address.size() +
                      m.to.size() + m.cc.size() + m.subject.size() + m.preview.size() + m.body.size() +
                      (m.html ? m.html->size() : 0) + m.date.size();
  for (const AttachmentItem& a : m.attachments) bytes += a.name.size() + 64;
  return limit > kRowOverhead && bytes <= (limit - kRowOverhead) / 7;
}

// Writes the row's JSON; false when the row is beyond what SQLite holds
// (the JSON may then be left unwritten).
bool fill_row(NewRow& row, std::size_t limit) {
  const MailItem& m = *row.item;
  const std::size_t text = search_text_size(m);
  if (text + m.body.size() + (m.html ? m.html->size() : 0) + kRowOverhead > limit) return false;
  mail_item_to_json(row.json, m);
  return text + row.json.size() + kRowOverhead <= limit;
}

void drop_body(MailItem& m) {
  m.body = kBodyTooLarge;
  m.html.reset();
}

// The items as they are written: a message whose row would be larger than
// SQLite allows (SQLITE_LIMIT_LENGTH, about 1 GB by default) is kept without
// its body, so that one huge mail never stops its folder from syncing.
class StoredItems {
 public:
  StoredItems(sqlite3* db, const std::vector<MailItem>& items) {
    const std::size_t limit = row_limit(db);
    for (const MailItem& item : items) {
      NewRow row{&item, {}, {}};
      if (!fill_row(row, limit)) {
        MailItem& shown = trimmed_.emplace_back(item);
        drop_body(shown);
        row = {&shown, {}, {}};
        fill_row(row, limit);
      }
      rows_.push_back(std::move(row));
    }
  }
  std::vector<NewRow>& rows() { return rows_; }

 private:
  std::deque<MailItem> trimmed_;  // stable addresses for the rows
  std::vector<NewRow> rows_;
};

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
                               const std::unordered_set<std::uint32_t>& uids, const std::vector<NewRow>& rows) {
  if (uids.empty()) return {};
  auto fts = prepare_for_folder(db, sql::insert_mail_fts, account, folder);
  if (!fts) return fail(fts.error());
  for (const NewRow& row : rows) {
    if (!uids.contains(row.item->uid)) continue;
    if (auto r = run_for_uid(*fts, row.item->uid, search_text(*row.item)); !r) return r;
  }
  return {};
}

}  // namespace

void fit_to_cache(Store& store, std::vector<MailItem>& items) {
  const std::size_t limit = store.with_connection(row_limit);
  for (MailItem& item : items) {
    if (surely_fits(item, limit)) continue;
    NewRow row{&item, {}, {}};
    if (!fill_row(row, limit)) drop_body(item);
  }
}

Result<void> replace_folder(Store& store, std::string_view account, std::string_view folder,
                            const std::vector<MailItem>& items) {
  return store.with_connection([&](sqlite3* db) -> Result<void> {
    Transaction tx(db);
    if (auto r = tx.begin(); !r) return r;
    auto cached = cached_rows(db, account, folder);
    if (!cached) return fail(cached.error());

    // A cached row stays when the list holds its uid with the same JSON. A
    // uid that comes again later in the list is inserted, so that a repeated
    // uid fails on the primary key exactly as a full rewrite would.
    StoredItems stored(db, items);
    std::unordered_set<std::uint32_t> seen, kept;
    std::vector<NewRow> inserts;
    for (NewRow& row : stored.rows()) {
      const std::uint32_t uid = row.item->uid;
      auto it = cached->find(uid);
      bool first = seen.insert(uid).second;
      if (first && it != cached->end() && it->second == row.json) {
        kept.insert(uid);
      } else {
        row.text = search_text(*row.item);
        inserts.push_back(std::move(row));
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
      if (auto r = insert_index_rows(db, account, folder, *unindexed, stored.rows()); !r) return r;
      if (auto r = insert_rows(db, account, folder, inserts); !r) return r;
    }
    return tx.commit();
  });
}

}  // namespace tolvard
