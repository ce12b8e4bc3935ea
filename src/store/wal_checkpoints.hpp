#pragma once
// When the cache copies its write-ahead log back into the database file.
#include <sqlite3.h>

namespace tolvard {

// SQLite's own rule copies the log at the first commit that leaves it at
// 1,000 pages or more, adding the copy (some 5 ms at 5,000 cached mails) to
// whatever that commit cost. Commits of a sync alternate between cheap ones
// and ones that also merge index segments, so the copy is put off past a
// commit that wrote more pages than the one before it and made by the next
// one; the log still stays under twice SQLite's size.
class WalCheckpoints {
 public:
  static constexpr int log_pages = 1000;

  // Takes over from SQLite's automatic checkpoints on `db`; this object must
  // outlive the connection.
  void install(sqlite3* db);

  // Whether the commit that left the log at `frames` pages copies it.
  bool after_commit(int frames);

 private:
  static int on_commit(void* self, sqlite3* db, const char* schema, int frames);

  int last_frames_ = 0;   // the log's size after the previous commit
  int last_written_ = 0;  // pages the previous commit wrote
};

}  // namespace tolvard
