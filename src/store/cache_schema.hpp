#pragma once
// Brings a cache file to the layout this build uses: a new file gets the
// tables, an older file is migrated in place, keeping every cached row.
#include <sqlite3.h>

#include "result.hpp"

namespace tolvard {

// Failures read "本地缓存错误：{}"; a failed migration leaves the file as it
// was.
Result<void> run_schema(sqlite3* db);

}  // namespace tolvard
