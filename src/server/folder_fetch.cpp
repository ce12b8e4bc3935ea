#include "folder_fetch.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "fetch_conversion.hpp"
#include "folder_sync.hpp"
#include "requested_fetches.hpp"

namespace tolvard {

std::string newest_sequence_set(std::uint32_t count, std::uint32_t limit) {
  // Unsigned arithmetic, as the range rule says: a limit of 0 gives count+1.
  std::uint32_t first = count > limit ? count - limit + 1 : 1;
  return fmt::format("{}:{}", first, count);
}

void sort_mail_items_by_uid_desc(std::vector<MailItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const MailItem& a, const MailItem& b) { return a.uid > b.uid; });
}

Result<std::vector<MailItem>> fetch_mail_items(ImapSession& session, const std::string& set, bool by_uid,
                                              const std::string& folder_key, std::size_t wanted) {
  // Only the answers to this FETCH reach the cache, one per UID.
  const FetchAnswerTest answers({.set = set, .by_uid = by_uid, .whole_message = true});
  auto items = fetch_and_convert(
      [&](const ImapSession::FetchSink& convert) {
        auto answer = [&](imap::FetchResponse&& response) -> Result<void> {
          if (!answers.answers(response)) return {};
          return convert(std::move(response));
        };
        constexpr std::string_view items = "(UID FLAGS BODY.PEEK[])";
        return by_uid ? session.uid_fetch_each(set, items, answer) : session.fetch_each(set, items, answer);
      },
      folder_key, wanted);
  if (!items) return fail(fmt::format("读取邮件失败：{}", items.error()));
  keep_last_per_uid(*items);
  return items;
}

Result<std::vector<MailItem>> fetch_folder_blocking(const AccountConfig& account,
                                                    const std::string& password,
                                                    const std::string& folder_key,
                                                    std::optional<std::uint32_t> limit) {
  // Without a cache the sync is the whole fetch.
  auto synced = sync_folder_blocking(account, password, folder_key, limit, ready_cached_folder({}));
  if (!synced) return fail(synced.error());
  return std::move(synced->items);
}

}  // namespace tolvard
