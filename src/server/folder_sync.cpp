#include "folder_sync.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "folder_fetch.hpp"
#include "open_folder.hpp"
#include "requested_fetches.hpp"
#include "mime/mail_item_from_fetch.hpp"

namespace tolvard {

namespace {

// One message of the newest range, as the flag listing reported it.
struct Listed {
  std::uint32_t uid = 0;
  std::optional<std::vector<std::string>> flags;
  const MailItem* cached = nullptr;
};

// Sorted uids as an IMAP set with runs folded: "3:5,9".
std::string uid_set(std::vector<std::uint32_t> uids) {
  std::sort(uids.begin(), uids.end());
  std::string out;
  for (std::size_t i = 0; i < uids.size();) {
    std::size_t j = i;
    while (j + 1 < uids.size() && uids[j + 1] == uids[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += j == i ? fmt::format("{}", uids[i]) : fmt::format("{}:{}", uids[i], uids[j]);
    i = j + 1;
  }
  return out;
}

// The range's uids and flags, one entry per sequence number in server
// order. A later response for the same message (an unsolicited flag
// update) brings newer flags. None when a message lacks its UID or FLAGS or
// two messages claim one uid: the whole fetch then decides.
std::optional<std::vector<Listed>> list_range(ImapSession& session, const std::string& set) {
  auto listed = session.fetch(set, "(UID FLAGS)");
  if (!listed) return std::nullopt;
  const FetchAnswerTest in_range({.set = set});
  std::vector<Listed> out;
  std::unordered_map<std::uint32_t, std::size_t> by_sequence;
  for (auto& r : *listed) {
    if (!in_range.answers(r)) continue;
    auto [at, fresh] = by_sequence.try_emplace(r.sequence, out.size());
    if (fresh) out.emplace_back();
    Listed& entry = out[at->second];
    if (r.uid) {
      if (entry.uid != 0 && entry.uid != *r.uid) return std::nullopt;
      entry.uid = *r.uid;
    }
    if (r.flags) entry.flags = std::move(r.flags);
  }
  std::unordered_set<std::uint32_t> uids;
  for (const Listed& entry : out) {
    if (entry.uid == 0 || !entry.flags || !uids.insert(entry.uid).second) return std::nullopt;
  }
  return out;
}

// The items of the range from the cache and, for the uids it lacks, one
// UID FETCH of their bodies. None when a step fails: the whole fetch then
// runs on the same session and gives the path's own error if the
// connection is gone.
std::optional<std::vector<MailItem>> fetch_changes(ImapSession& session, const std::string& set,
                                                   const std::string& folder_key,
                                                   const std::vector<MailItem>& cached) {
  std::unordered_map<std::uint32_t, const MailItem*> by_uid;
  for (const MailItem& item : cached) by_uid.emplace(item.uid, &item);
  auto listed = list_range(session, set);
  if (!listed) return std::nullopt;

  std::vector<std::uint32_t> missing;
  for (Listed& entry : *listed) {
    auto found = by_uid.find(entry.uid);
    if (found != by_uid.end()) entry.cached = found->second;
    else missing.push_back(entry.uid);
  }
  // Converted as in the whole fetch: a message that comes back without its
  // body, or whose body converts to nothing, is left out.
  std::unordered_map<std::uint32_t, MailItem> fetched;
  if (!missing.empty()) {
    const std::size_t wanted = missing.size();
    auto bodies = fetch_mail_items(session, uid_set(std::move(missing)), true, folder_key, wanted);
    if (!bodies) return std::nullopt;
    for (MailItem& item : *bodies) fetched.emplace(item.uid, std::move(item));
  }

  std::vector<MailItem> items;
  items.reserve(listed->size());
  for (const Listed& entry : *listed) {
    if (entry.cached) {
      items.push_back(*entry.cached);
      apply_fetched_flags(items.back(), *entry.flags);
    } else if (auto found = fetched.find(entry.uid); found != fetched.end()) {
      items.push_back(std::move(found->second));
    }
  }
  return items;
}

}  // namespace

Result<SyncedFolder> sync_folder_blocking(const AccountConfig& account, const std::string& password,
                                          const std::string& folder_key, std::optional<std::uint32_t> limit,
                                          const PendingCachedFolder& pending) {
  const std::uint32_t take = limit.value_or(100);
  auto folder = open_folder(account, password, folder_key);
  if (!folder) return fail(folder.error());
  ImapSession& session = folder->session;
  SyncedFolder synced;
  if (folder->uidvalidity) synced.source = FolderSource{folder->mailbox, *folder->uidvalidity};
  if (folder->exists == 0) {
    session.logout();
    return synced;
  }
  const std::string set = newest_sequence_set(folder->exists, take);
  std::optional<std::vector<MailItem>> items;
  if (synced.source) {
    const CachedFolder& cached = pending.get();
    if (cached.source == synced.source) {
      items = fetch_changes(session, set, folder_key, cached.items);
    }
  }
  if (!items) {
    auto whole = fetch_mail_items(session, set, false, folder_key, std::min(take, folder->exists));
    if (!whole) return fail(whole.error());
    items = std::move(*whole);
  }
  session.logout();
  sort_mail_items_by_uid_desc(*items);
  synced.items = std::move(*items);
  return synced;
}

}  // namespace tolvard
