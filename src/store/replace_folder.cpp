// A folder is replaced on every sync, mostly with the list it already holds.
// Re-tokenising every row into the trigram index would block the window's own
// cache reads for up to a second, so only rows that vanished or changed are
// deleted and only new or changed rows inserted; the result, and its one
// transaction, are the same as deleting the folder and inserting the list.
#include <unordered_map>
#include <unordered_set>

#include "cache_statements.hpp"
#include "mail_cache.hpp"
#include "row_reads.hpp"
#include "transaction.hpp"

namespace tolvard {

namespace {

struct CachedRow {
  std::int64_t id;
  std::string json;
};

struct NewRow {
  const MailItem* item;
  std::string json;
};

// The search text: the searched fields, one per line.
std::string search_text(const MailItem& m) {
  std::string out;
  out.reserve(m.from_name.size() + m.from_address.size() + m.subject.size() + m.to.size() + m.body.size() + 4);
  for (const std::string* part : {&m.from_name, &m.from_address, &m.subject, &m.to}) out.append(*part) += '\n';
  return out += m.body;
}

Result<std::unordered_map<std::uint32_t, CachedRow>> cached_rows(sqlite3* db, std::string_view account,
                                                                 std::string_view folder) {
  auto stmt = prepare_for_folder(db, sql::select_folder_rows, account, folder);
  if (!stmt) return fail(stmt.error());
  std::unordered_map<std::uint32_t, CachedRow> rows;
  while (true) {
    auto more = stmt->step();
    if (!more) return fail(more.error());
    if (!*more) break;
    // A row that cannot be read as text never equals a written item, so it
    // is rewritten.
    auto json = stmt->text(2);
    rows.emplace(static_cast<std::uint32_t>(stmt->integer(1)),
                 CachedRow{stmt->integer(0), json ? std::string(*json) : std::string()});
  }
  return rows;
}

// Runs `stmt` with ?1 bound to the integer.
Result<void> run_for_id(Statement& stmt, std::int64_t id) {
  if (auto r = stmt.bind(1, id); !r) return r;
  return stmt.run();
}

// Hands out ids in the uid's range: one above the highest taken, or the
// lowest free one once the top of the range is taken.
class IdAllocator {
 public:
  static Result<IdAllocator> prepare(sqlite3* db) {
    auto last = Statement::prepare(db, sql::last_id_of_uid);
    if (!last) return fail(last.error());
    auto free = Statement::prepare(db, sql::free_id_of_uid);
    if (!free) return fail(free.error());
    return IdAllocator(std::move(*last), std::move(*free));
  }

  Result<std::int64_t> next(std::uint32_t uid) {
    std::int64_t base = std::int64_t{uid} * sql::uid_id_step;
    auto last = highest(last_, base);
    if (!last) return last;
    if (*last < base) return base;
    if (*last < base + sql::uid_id_step - 1) return *last + 1;
    return highest(free_, base);
  }

 private:
  IdAllocator(Statement last, Statement free) : last_(std::move(last)), free_(std::move(free)) {}

  // The statement's one value for the uid's base; below the base when null.
  static Result<std::int64_t> highest(Statement& stmt, std::int64_t base) {
    if (auto r = stmt.bind(1, base); !r) return fail(r.error());
    auto row = stmt.step();
    std::int64_t value = row && *row && !stmt.is_null(0) ? stmt.integer(0) : base - 1;
    stmt.reset();
    if (!row) return fail(row.error());
    return value;
  }

  Statement last_;
  Statement free_;
};

Result<void> insert_rows(sqlite3* db, std::string_view account, std::string_view folder,
                         const std::vector<NewRow>& rows) {
  if (rows.empty()) return {};
  auto ids = IdAllocator::prepare(db);
  if (!ids) return fail(ids.error());
  auto mail = prepare_for_folder(db, sql::insert_mail, account, folder);
  if (!mail) return fail(mail.error());
  auto fts = prepare_for_folder(db, sql::insert_mail_fts, account, folder);
  if (!fts) return fail(fts.error());
  for (const auto& [item, json] : rows) {
    auto id = ids->next(item->uid);
    if (!id) return fail(id.error());
    std::string text = search_text(*item);
    std::int64_t uid = item->uid, has_att = item->attachments.empty() ? 0 : 1;
    for (auto r : {mail->bind(3, uid), mail->bind(4, has_att), mail->bind(5, text), mail->bind(6, json),
                   mail->bind(7, *id)}) {
      if (!r) return r;
    }
    if (auto r = mail->run(); !r) return r;
    for (auto r : {fts->bind(3, uid), fts->bind(4, text), fts->bind(5, *id)}) {
      if (!r) return r;
    }
    if (auto r = fts->run(); !r) return r;
  }
  return {};
}

}  // namespace

Result<void> replace_folder(Store& store, std::string_view account, std::string_view folder,
                            const std::vector<MailItem>& items, const std::function<bool()>& still_listed) {
  return store.with_connection([&](sqlite3* db) -> Result<void> {
    if (still_listed && !still_listed()) return {};
    Transaction tx(db);
    if (auto r = tx.begin(); !r) return r;
    auto cached = cached_rows(db, account, folder);
    if (!cached) return fail(cached.error());

    // A cached row stays when the list holds its uid with the same JSON. A
    // uid that comes again later in the list is inserted, so that a repeated
    // uid fails on the unique key exactly as a full rewrite would.
    std::unordered_set<std::uint32_t> seen, kept;
    std::vector<NewRow> inserts;
    for (const MailItem& item : items) {
      std::string json;
      mail_item_to_json(json, item);
      auto it = cached->find(item.uid);
      bool first = seen.insert(item.uid).second;
      if (first && it != cached->end() && it->second.json == json) {
        kept.insert(item.uid);
      } else {
        inserts.push_back({&item, std::move(json)});
      }
    }

    // An unchanged folder is left alone: that is the common case, and it
    // then costs one read of the folder.
    if (kept.size() != cached->size() || !inserts.empty()) {
      auto del = Statement::prepare(db, sql::delete_row);
      if (!del) return fail(del.error());
      auto del_fts = Statement::prepare(db, sql::delete_fts_row);
      if (!del_fts) return fail(del_fts.error());
      for (const auto& [uid, row] : *cached) {
        if (kept.contains(uid)) continue;
        if (auto r = run_for_id(*del_fts, row.id); !r) return r;
        if (auto r = run_for_id(*del, row.id); !r) return r;
      }
      if (auto r = insert_rows(db, account, folder, inserts); !r) return r;
    }
    return tx.commit();
  });
}

}  // namespace tolvard
