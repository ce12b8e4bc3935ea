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
  auto count = session->select(*mailbox);
  if (!count) return fail(fmt::format("打开文件夹失败：{}", count.error()));
  return OpenFolder{std::move(*session), *count};
}

}  // namespace tolvard
