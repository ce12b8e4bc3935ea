#include "cache_schema.hpp"

#include <fmt/format.h>

#include "cache_statements.hpp"
#include "sqlite_statement.hpp"
#include "transaction.hpp"

namespace tolvard {

namespace {

Result<std::int64_t> scalar(sqlite3* db, const char* sql) {
  auto stmt = Statement::prepare(db, sql);
  if (!stmt) return fail(stmt.error());
  auto row = stmt->step();
  if (!row) return fail(row.error());
  return *row ? stmt->integer(0) : 0;
}

}  // namespace

Result<void> run_schema(sqlite3* db) {
  if (auto r = exec_sql(db, sql::journal); !r) return r;
  Transaction tx(db);
  // IMMEDIATE: the version read and the change it leads to must not
  // interleave with another process doing the same.
  if (auto r = tx.begin(sql::begin_immediate); !r) return r;
  auto version = scalar(db, sql::user_version);
  if (!version) return fail(version.error());
  auto has_mails = scalar(db, sql::has_mails_table);
  if (!has_mails) return fail(has_mails.error());
  auto has_id = scalar(db, sql::has_id_column);
  if (!has_id) return fail(has_id.error());
  // The first layout had no version; its mails table has no id column.
  bool first_layout = *version == 0 && *has_mails && !*has_id;
  if (first_layout) {
    if (auto r = exec_sql(db, sql::migrate_from_0_set_aside); !r) return r;
  }
  if (auto r = exec_sql(db, sql::tables); !r) return r;
  if (auto r = exec_sql(db, sql::folder_sources_table); !r) return r;
  if (first_layout) {
    if (auto r = exec_sql(db, sql::migrate_from_0_copy); !r) return r;
  }
  if (*version < sql::schema_version) {
    std::string set_version = fmt::format("PRAGMA user_version={}", sql::schema_version);
    if (auto r = exec_sql(db, set_version.c_str()); !r) return r;
  }
  return tx.commit();
}

}  // namespace tolvard
