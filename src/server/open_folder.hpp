#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imap/imap_session.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

struct OpenFolder {
  ImapSession session;
  std::uint32_t exists = 0;  // message count at SELECT time
  std::string mailbox;       // the server's name the folder key resolved to
  std::optional<std::uint32_t> uidvalidity;
};

// The common start of a folder operation: connect_imap, resolve_folder and
// SELECT. Errors: their texts, "打开文件夹失败：{}" for the SELECT.
Result<OpenFolder> open_folder(const AccountConfig& account, const std::string& password,
                               std::string_view folder_key);

}  // namespace tolvard
