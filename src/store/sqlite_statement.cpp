/*
 * Wraps SQLite's prepare, bind, step and reset so that each failure becomes a Result carrying the
 * connection's message. That message is read right after the failing call, before another call on
 * the connection can replace it.
 */
#include "sqlite_statement.hpp"

#include <fmt/format.h>

namespace tolvard {

std::string cache_error(sqlite3* db) { return fmt::format("本地缓存错误：{}", sqlite3_errmsg(db)); }

Result<void> exec_sql(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return fail(cache_error(db));
  return {};
}

Result<Statement> Statement::prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(cache_error(db));
  }
  return Statement(db, stmt);
}

Result<void> Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before the
  // statement runs.
  if (sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    return fail(cache_error(db_));
  return {};
}

Result<void> Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return fail(cache_error(db_));
  return {};
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(cache_error(db_));
}

Result<void> Statement::run() {
  auto r = step();
  // Reset comes before the check so that a failed run is ended too; `r` already holds its message.
  sqlite3_reset(stmt_);
  if (!r) return fail(r.error());
  return {};
}

std::optional<std::string_view> Statement::text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) return std::nullopt;
  auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!p) return std::nullopt;  // out of memory while converting
  // The view points into SQLite's buffer and lasts only until the next step, reset or finalise.
  return std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

}  // namespace tolvard
