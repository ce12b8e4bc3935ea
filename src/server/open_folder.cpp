/*
 * Connects, resolves the folder key and selects the mailbox, in that order because each step needs
 * the session or name the earlier ones produced; the first failure ends the chain.
 */
#include "open_folder.hpp"

#include <fmt/format.h>

#include "folder_role.hpp"

namespace tolvard {

Result<OpenFolder> open_folder(const AccountConfig& account, const std::string& password,
                               std::string_view folder_key) {
  auto session = connect_imap(account, password);
  if (!session) return fail(session.error());
  auto mailbox = resolve_folder(*session, folder_key);
  if (!mailbox) return fail(mailbox.error());
  auto selected = session->select_mailbox(*mailbox);
  if (!selected) return fail(fmt::format("打开文件夹失败：{}", selected.error()));
  return OpenFolder{std::move(*session), selected->exists, std::move(*mailbox), selected->uidvalidity};
}

}  // namespace tolvard
