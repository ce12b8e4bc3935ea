// A folder is replaced on every sync, mostly with the list it already holds.
// Re-tokenising every row into the trigram index would block the window's own
// cache reads for up to a second, so only rows that vanished or changed are
// deleted and only new or changed rows inserted; the result, and its one
// transaction, are the same as deleting the folder and inserting the list.
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "cache_statements.hpp"
#include "mail_cache.hpp"
#include "folder_source_rows.hpp"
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
  std::string text;
  std::int64_t id = 0;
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

// Writes the row's JSON; false when the row (JSON and search text) is
// beyond what SQLite holds (the JSON may then be left unwritten).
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

// The items as they are written, with their JSON: a message whose row would
// be larger than SQLite allows (SQLITE_LIMIT_LENGTH, about 1 GB by default)
// is kept without its body, so that one huge mail never stops its folder
// from syncing.
class StoredItems {
 public:
  StoredItems(sqlite3* db, const std::vector<MailItem>& items) {
    const std::size_t limit = row_limit(db);
    for (const MailItem& item : items) {
      NewRow row{&item, {}, {}, 0};
      if (!fill_row(row, limit)) {
        MailItem& shown = trimmed_.emplace_back(item);
        drop_body(shown);
        row = {&shown, {}, {}, 0};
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
    auto last = value_for(last_, base);
    if (!last) return last;
    if (*last < base) return base;
    if (*last < base + sql::uid_id_step - 1) return *last + 1;
    return value_for(free_, base);
  }

 private:
  IdAllocator(Statement last, Statement free) : last_(std::move(last)), free_(std::move(free)) {}

  // The statement's one value for the uid's base; below the base when null.
  static Result<std::int64_t> value_for(Statement& stmt, std::int64_t base) {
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

Result<void> insert_rows(sqlite3* db, std::string_view account, std::string_view folder, std::vector<NewRow>& rows) {
  if (rows.empty()) return {};
  auto ids = IdAllocator::prepare(db);
  if (!ids) return fail(ids.error());
  auto mail = prepare_for_folder(db, sql::insert_mail, account, folder);
  if (!mail) return fail(mail.error());
  for (NewRow& row : rows) {
    auto id = ids->next(row.item->uid);
    if (!id) return fail(id.error());
    row.id = *id;
    row.text = search_text(*row.item);
    std::int64_t uid = row.item->uid, has_att = row.item->attachments.empty() ? 0 : 1;
    for (auto r : {mail->bind(3, uid), mail->bind(4, has_att), mail->bind(5, row.text), mail->bind(6, row.json),
                   mail->bind(7, row.id)}) {
      if (!r) return r;
    }
    if (auto r = mail->run(); !r) return r;
  }
  return {};
}

// The index follows in one pass of rising rowids, a deletion before an
// insertion under the same id: FTS5 writes its pending rows out as a new
// segment whenever a rowid does not rise, so any other order would cost a
// segment (and later merges) per row.
Result<void> update_index(sqlite3* db, std::string_view account, std::string_view folder,
                          const std::vector<std::int64_t>& dropped, std::vector<NewRow>& added) {
  std::sort(added.begin(), added.end(), [](const NewRow& l, const NewRow& r) { return l.id < r.id; });
  auto del = Statement::prepare(db, sql::delete_fts_row);
  if (!del) return fail(del.error());
  auto ins = prepare_for_folder(db, sql::insert_mail_fts, account, folder);
  if (!ins) return fail(ins.error());
  auto d = dropped.begin();
  for (const NewRow& row : added) {
    for (; d != dropped.end() && *d <= row.id; ++d) {
      if (auto r = run_for_id(*del, *d); !r) return r;
    }
    for (auto r : {ins->bind(3, std::int64_t{row.item->uid}), ins->bind(4, row.text), ins->bind(5, row.id)}) {
      if (!r) return r;
    }
    if (auto r = ins->run(); !r) return r;
  }
  for (; d != dropped.end(); ++d) {
    if (auto r = run_for_id(*del, *d); !r) return r;
  }
  return {};
}

}  // namespace

void fit_to_cache(Store& store, std::vector<MailItem>& items) {
  const std::size_t limit = store.with_connection(row_limit);
  for (MailItem& item : items) {
    if (surely_fits(item, limit)) continue;
    NewRow row{&item, {}, {}, 0};
    if (!fill_row(row, limit)) drop_body(item);
  }
}

Result<void> replace_folder(Store& store, std::string_view account, std::string_view folder,
                            const std::vector<MailItem>& items, const std::optional<FolderSource>& source,
                            const std::function<bool()>& still_listed) {
  return store.with_connection([&](sqlite3* db) -> Result<void> {
    if (still_listed && !still_listed()) return {};
    Transaction tx(db);
    if (auto r = tx.begin(); !r) return r;
    auto cached = cached_rows(db, account, folder);
    if (!cached) return fail(cached.error());

    // A cached row stays when the list holds its uid with the same JSON. A
    // uid that comes again later in the list is inserted, so that a repeated
    // uid fails on the unique key exactly as a full rewrite would.
    StoredItems stored(db, items);
    std::unordered_set<std::uint32_t> seen, kept;
    std::vector<NewRow> inserts;
    for (NewRow& row : stored.rows()) {
      const std::uint32_t uid = row.item->uid;
      auto it = cached->find(uid);
      bool first = seen.insert(uid).second;
      if (first && it != cached->end() && it->second.json == row.json) {
        kept.insert(uid);
      } else {
        inserts.push_back(std::move(row));
      }
    }

    // An unchanged folder is left alone: that is the common case, and it
    // then costs one read of the folder.
    if (kept.size() != cached->size() || !inserts.empty()) {
      std::vector<std::int64_t> dropped;
      for (const auto& [uid, row] : *cached) {
        if (!kept.contains(uid)) dropped.push_back(row.id);
      }
      std::sort(dropped.begin(), dropped.end());
      auto del = Statement::prepare(db, sql::delete_row);
      if (!del) return fail(del.error());
      for (std::int64_t id : dropped) {
        if (auto r = run_for_id(*del, id); !r) return r;
      }
      if (auto r = insert_rows(db, account, folder, inserts); !r) return r;
      if (auto r = update_index(db, account, folder, dropped, inserts); !r) return r;
    }
    if (auto r = write_folder_source(db, account, folder, source); !r) return r;
    return tx.commit();
  });
}

}  // namespace tolvard
