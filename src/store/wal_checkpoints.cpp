#include "wal_checkpoints.hpp"

namespace tolvard {

void WalCheckpoints::install(sqlite3* db) { sqlite3_wal_hook(db, &WalCheckpoints::on_commit, this); }

bool WalCheckpoints::after_commit(int frames) {
  // A log smaller than before has started again from its beginning.
  const int written = frames >= last_frames_ ? frames - last_frames_ : frames;
  const bool heavier = written > last_written_;
  last_frames_ = frames;
  last_written_ = written;
  return frames >= 2 * log_pages || (frames >= log_pages && !heavier);
}

int WalCheckpoints::on_commit(void* self, sqlite3* db, const char* schema, int frames) {
  // As SQLite's own checkpoint: passive, and its failure is no failure of
  // the commit, which has happened; the next commit tries again.
  if (static_cast<WalCheckpoints*>(self)->after_commit(frames))
    sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return SQLITE_OK;
}

}  // namespace tolvard
