#include "store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "cache_schema.hpp"
#include "cache_statements.hpp"
#include "sqlite_statement.hpp"

namespace tolvard {

namespace {

// The cache holds the user's mail: a new file is made readable by its owner
// only (SQLite would use 0644). SQLite reports any real problem itself.
void create_private_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

}  // namespace

Result<std::unique_ptr<Store>> Store::open(const std::filesystem::path& file) {
  create_private_file(file);
  sqlite3* db = nullptr;
  // Our own lock serialises every use, so SQLite's connection mutex is off.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  std::unique_ptr<Store> store(new Store(db));  // closes the connection on every failure below
  if (rc != SQLITE_OK) {
    if (!db) return fail("本地缓存错误：out of memory");
    return fail(cache_error(db));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  store->checkpoints_.install(db);
  if (auto r = exec_sql(db, sql::page_cache); !r) return fail(r.error());
  if (auto r = run_schema(db); !r) return fail(r.error());
  return store;
}

}  // namespace tolvard
