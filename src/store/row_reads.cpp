/*
 * Prepares a statement with its first two parameters bound; any later ones are left for the caller
 * to bind.
 */
#include "row_reads.hpp"

namespace tolvard {

Result<Statement> prepare_for_folder(sqlite3* db, const char* sql, std::string_view account, std::string_view folder) {
  auto stmt = Statement::prepare(db, sql);
  if (!stmt) return stmt;
  if (auto r = stmt->bind(1, account); !r) return fail(r.error());
  if (auto r = stmt->bind(2, folder); !r) return fail(r.error());
  return stmt;
}

}  // namespace tolvard
