/*
 * Trims the query, picks a LIKE scan or the full-text index by its length, and collects the
 * matching rows as items.
 */
#include "cache_statements.hpp"
#include "mail_cache.hpp"
#include "row_reads.hpp"
#include "search_query.hpp"

namespace tolvard {

Result<std::vector<MailItem>> search_mails(Store& store, std::string_view query, std::string_view account,
                                           bool has_attachment) {
  std::string_view q = trim_unicode_space(query);
  // A blank query finds nothing and returns without taking the lock.
  if (q.empty()) return std::vector<MailItem>{};
  return store.with_connection([&](sqlite3* db) -> Result<std::vector<MailItem>> {
    // A trigram index cannot answer one or two characters: those scan.
    bool short_query = count_scalars(q) < 3;
    auto stmt = Statement::prepare(db, short_query ? sql::search_like : sql::search_fts);
    if (!stmt) return fail(stmt.error());
    // The pattern is a temporary; that works because bind makes SQLite copy the text.
    if (auto r = stmt->bind(1, short_query ? like_pattern(q) : fts_phrase(q)); !r) return fail(r.error());
    if (auto r = stmt->bind(2, account); !r) return fail(r.error());
    if (auto r = stmt->bind(3, std::int64_t{has_attachment ? 1 : 0}); !r) return fail(r.error());
    // Column 0 is the row's own account, as a search may span several.
    return collect_items(*stmt, 1, [](const Statement& s) { return s.text(0); });
  });
}

}  // namespace tolvard
