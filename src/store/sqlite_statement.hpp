#pragma once
// A prepared statement that finalises itself, with every failure turned into
// the cache's error text on the spot.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "result.hpp"

namespace tolvard {

// "本地缓存错误：" with the connection's message for its last failure.
std::string cache_error(sqlite3* db);

// Runs one statement that takes no parameters and returns no rows.
Result<void> exec_sql(sqlite3* db, const char* sql);

class Statement {
 public:
  static Result<Statement> prepare(sqlite3* db, const char* sql);
  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  // Parameters are numbered from 1, as in the SQL text.
  Result<void> bind(int index, std::string_view text);
  Result<void> bind(int index, std::int64_t value);

  // true: a row is ready; false: the statement is done.
  Result<bool> step();
  // Steps a statement that returns no rows to its end, then resets it so
  // that it can be bound and run again.
  Result<void> run();

  // The column's text, or none when the value is not stored as text.
  std::optional<std::string_view> text(int column) const;
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  bool is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  // Ends the current run so that the statement can be bound and run again.
  void reset() { sqlite3_reset(stmt_); }

 private:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

}  // namespace tolvard
