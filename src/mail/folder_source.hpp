#pragma once
// What an incremental folder fetch needs to know of the cache.
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "records.hpp"

namespace tolvard {

// The server mailbox a cached folder was filled from and that mailbox's
// UIDVALIDITY. While both are unchanged, a cached uid still names the same
// message, so its converted item can be reused.
struct FolderSource {
  std::string mailbox;
  std::uint32_t uidvalidity = 0;
  bool operator==(const FolderSource&) const = default;
};

// A cached folder as a fetch begins: its rows (with `account` empty) and
// where they came from, none when that is unknown.
struct CachedFolder {
  std::optional<FolderSource> source;
  std::vector<MailItem> items;
};

// The cached folder as it is being read: the fetch opens its session
// meanwhile and waits for it only when it needs it.
using PendingCachedFolder = std::shared_future<CachedFolder>;

// One that is already there.
inline PendingCachedFolder ready_cached_folder(CachedFolder cached) {
  std::promise<CachedFolder> promise;
  promise.set_value(std::move(cached));
  return promise.get_future().share();
}

}  // namespace tolvard
