#pragma once
// fetch_folder with the cache's help: the same items as a whole fetch, but
// of a folder whose source is unchanged only the flags of the newest range
// and the messages the cache lacks are read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folder_source.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

struct SyncedFolder {
  std::vector<MailItem> items;         // as fetch_folder_blocking returns them
  std::optional<FolderSource> source;  // where they came from; none when unknown
};

// Reuses the cached items only when their source names the mailbox the key
// resolves to now with its current UIDVALIDITY; otherwise, or when the
// server's answer to the short path cannot be read, it fetches the whole
// range. `cached` is awaited after SELECT. Errors are fetch_folder_blocking's.
Result<SyncedFolder> sync_folder_blocking(const AccountConfig& account, const std::string& password,
                                          const std::string& folder_key, std::optional<std::uint32_t> limit,
                                          const PendingCachedFolder& cached);

}  // namespace tolvard
