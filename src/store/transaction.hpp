#pragma once
// A write transaction that rolls back unless it was committed, however the
// operation ends.
#include <sqlite3.h>

#include "cache_statements.hpp"
#include "result.hpp"
#include "sqlite_statement.hpp"

namespace tolvard {

class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, sql::rollback, nullptr, nullptr, nullptr);
  }
  Result<void> begin(const char* how = sql::begin) { return exec_sql(db_, how); }
  Result<void> commit() { return exec_sql(db_, sql::commit); }

 private:
  sqlite3* db_;
};

}  // namespace tolvard
