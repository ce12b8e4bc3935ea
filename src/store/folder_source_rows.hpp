#pragma once
// The folder_sources row of one cached folder.
#include <optional>
#include <string_view>

#include <sqlite3.h>

#include "folder_source.hpp"
#include "result.hpp"

namespace tolvard {

// Inside a caller's transaction: stores `source` for the folder, or deletes
// its row when there is none.
Result<void> write_folder_source(sqlite3* db, std::string_view account, std::string_view folder,
                                 const std::optional<FolderSource>& source);

}  // namespace tolvard
