#include "folder_source_rows.hpp"

#include <limits>

#include "cache_statements.hpp"
#include "mail_cache.hpp"
#include "row_reads.hpp"

namespace tolvard {

namespace {

// None when the row is absent or does not hold a mailbox name and a 32-bit
// UIDVALIDITY: the folder is then fetched whole.
std::optional<FolderSource> read_folder_source(sqlite3* db, std::string_view account, std::string_view folder) {
  auto stmt = prepare_for_folder(db, sql::select_folder_source, account, folder);
  if (!stmt) return std::nullopt;
  auto row = stmt->step();
  if (!row || !*row) return std::nullopt;
  auto mailbox = stmt->text(0);
  std::int64_t uidvalidity = stmt->integer(1);
  if (!mailbox || uidvalidity <= 0 || uidvalidity > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return FolderSource{std::string(*mailbox), static_cast<std::uint32_t>(uidvalidity)};
}

}  // namespace

Result<void> write_folder_source(sqlite3* db, std::string_view account, std::string_view folder,
                                 const std::optional<FolderSource>& source) {
  auto stmt = prepare_for_folder(db, source ? sql::upsert_folder_source : sql::delete_folder_source, account, folder);
  if (!stmt) return fail(stmt.error());
  if (source) {
    if (auto r = stmt->bind(3, source->mailbox); !r) return r;
    if (auto r = stmt->bind(4, std::int64_t{source->uidvalidity}); !r) return r;
  }
  return stmt->run();
}

Result<CachedFolder> cached_folder_for_sync(Store& store, std::string_view account, std::string_view folder) {
  return store.with_connection([&](sqlite3* db) -> Result<CachedFolder> {
    auto stmt = prepare_for_folder(db, sql::select_folder, account, folder);
    if (!stmt) return fail(stmt.error());
    CachedFolder cached;
    cached.source = read_folder_source(db, account, folder);
    // The rows as the fetch path stored them, `account` empty.
    cached.items = collect_items(*stmt, 0, [](const Statement&) { return std::optional(std::string_view()); });
    return cached;
  });
}

}  // namespace tolvard
