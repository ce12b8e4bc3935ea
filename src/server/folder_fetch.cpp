#include "folder_fetch.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "fetch_conversion.hpp"
#include "open_folder.hpp"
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

Result<std::vector<MailItem>> fetch_folder_blocking(const AccountConfig& account,
                                                    const std::string& password,
                                                    const std::string& folder_key,
                                                    std::optional<std::uint32_t> limit) {
  const std::uint32_t take = limit.value_or(100);
  auto folder = open_folder(account, password, folder_key);
  if (!folder) return fail(folder.error());
  ImapSession& session = folder->session;
  if (folder->exists == 0) {
    session.logout();
    return std::vector<MailItem>{};
  }
  const std::string set = newest_sequence_set(folder->exists, take);
  // Only the answers to this FETCH reach the cache, one per UID.
  const FetchAnswerTest answers({.set = set, .whole_message = true});
  auto items = fetch_and_convert(
      [&](const ImapSession::FetchSink& convert) {
        return session.fetch_each(set, "(UID FLAGS BODY.PEEK[])", [&](imap::FetchResponse&& response) -> Result<void> {
          if (!answers.answers(response)) return {};
          return convert(std::move(response));
        });
      },
      folder_key, std::min(take, folder->exists));
  if (!items) return fail(fmt::format("读取邮件失败：{}", items.error()));
  keep_last_per_uid(*items);
  session.logout();
  sort_mail_items_by_uid_desc(*items);
  return items;
}

}  // namespace tolvard
