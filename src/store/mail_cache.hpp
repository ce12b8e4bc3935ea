#pragma once
// The cache operations. Each one holds the Store lock for its whole run and
// returns SQLite failures as "本地缓存错误：{}".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folder_source.hpp"
#include "records.hpp"
#include "result.hpp"
#include "store.hpp"

namespace tolvard {

// After success the folder holds exactly `items` and remembers `source`
// (none forgets it); on any failure it holds what it held before. Written
// in one transaction, so rows and source always belong together. When
// `still_listed` is given it runs under the lock just before the write, and
// false leaves the cache alone: a fetch that ends after its account was
// removed must not bring the account's mail back.
Result<void> replace_folder(Store& store, std::string_view account, std::string_view folder,
                            const std::vector<MailItem>& items,
                            const std::optional<FolderSource>& source = std::nullopt,
                            const std::function<bool()>& still_listed = {});

// Gives each item whose row would be larger than the cache can hold (about
// 1 GB) a body that says it is too large to show and no HTML, the form in
// which replace_folder stores it, so that the reply shows what the cache keeps.
void fit_to_cache(Store& store, std::vector<MailItem>& items);

// The folder's rows (with `account` empty) and their source, read under one
// lock. Rows that cannot be read are left out, an unreadable source is none.
Result<CachedFolder> cached_folder_for_sync(Store& store, std::string_view account, std::string_view folder);

// The folder's cached items, largest uid first, each with `account` set to
// the given account. Unreadable rows are skipped.
Result<std::vector<MailItem>> cached_folder(Store& store, std::string_view account, std::string_view folder);

// At most 200 items, largest uid first, across folders (and accounts when
// `account` is empty). Queries shorter than three characters are matched as
// substrings with LIKE, longer ones as one full-text phrase.
Result<std::vector<MailItem>> search_mails(Store& store, std::string_view query, std::string_view account,
                                           bool has_attachment);

// Rewrites the cached `unread` ("seen") or `starred` ("flagged") of one
// message. A message that is not cached is no error.
Result<void> update_cached_flag(Store& store, std::string_view account, std::string_view folder, std::uint32_t uid,
                                std::string_view flag, bool on);

Result<void> delete_cached_mail(Store& store, std::string_view account, std::string_view folder, std::uint32_t uid);

// Every cached row of the account, in one transaction.
Result<void> delete_account_cache(Store& store, std::string_view account);

// Deletes, in one transaction, the cached rows of every account not in
// `listed`: what a removal cut short by a crash left behind.
Result<void> delete_unlisted_accounts_cache(Store& store, const std::vector<std::string>& listed);

// The compact JSON array of the items, as the commands reply it.
std::string mail_items_json(const std::vector<MailItem>& items);

}  // namespace tolvard
