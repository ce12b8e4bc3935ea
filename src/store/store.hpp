#pragma once
// The managed handle to the mail cache: one SQLite connection behind one
// lock. Every cache operation takes the lock for its whole run, so the
// connection needs no mutex of its own.
#include <filesystem>
#include <memory>
#include <mutex>

#include <sqlite3.h>

#include "result.hpp"
#include "wal_checkpoints.hpp"

namespace tolvard {

class Store {
 public:
  // Opens (creating when missing) the cache file read-write, with a 5 s busy
  // time-out, and runs the schema. Failures read "本地缓存错误：{}".
  static Result<std::unique_ptr<Store>> open(const std::filesystem::path& file);

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store() { sqlite3_close_v2(db_); }

  // Runs fn(connection) with the lock held; the lock is released however fn
  // ends.
  template <class Fn>
  auto with_connection(Fn&& fn) {
    std::lock_guard guard(mutex_);
    return fn(db_);
  }

 private:
  explicit Store(sqlite3* db) : db_(db) {}
  std::mutex mutex_;
  WalCheckpoints checkpoints_;
  sqlite3* db_;
};

}  // namespace tolvard
