/*
 * Reads one folder's cached rows back into mail items under the store lock, and writes item lists
 * out as JSON.
 */
#include "cache_statements.hpp"
#include "mail_cache.hpp"
#include "row_reads.hpp"

namespace tolvard {

Result<std::vector<MailItem>> cached_folder(Store& store, std::string_view account, std::string_view folder) {
  return store.with_connection([&](sqlite3* db) -> Result<std::vector<MailItem>> {
    auto stmt = prepare_for_folder(db, sql::select_folder, account, folder);
    if (!stmt) return fail(stmt.error());
    // Column 0 holds the JSON; the lambda gives each row the caller's account, so none is skipped
    // for lacking one.
    return collect_items(*stmt, 0, [&](const Statement&) { return std::optional(account); });
  });
}

std::string mail_items_json(const std::vector<MailItem>& items) {
  std::string out;
  JsonWriter(out).array(items, write_mail_item);
  return out;
}

}  // namespace tolvard
