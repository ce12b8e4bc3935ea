#pragma once
// The five folder keys of the page and the server mailboxes behind them.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "imap/imap_session.hpp"
#include "imap/response.hpp"
#include "result.hpp"

namespace tolvard {

// Errors: "未知文件夹：{}" (nothing sent), "读取文件夹失败：{}",
// "服务器上找不到“{}”对应的文件夹". "inbox" is always "INBOX".
Result<std::string> resolve_folder(ImapSession& session, std::string_view role);

// The choice among listed mailboxes for one of sent, drafts, junk, trash:
// the first with the special-use attribute (any case), else the first whose
// whole name, below a personal namespace prefix (e.g. "INBOX."), is a
// candidate, else the first name that holds a candidate. Nothing when no
// mailbox fits.
std::optional<std::string> choose_folder(std::string_view role,
                                         std::span<const imap::ListResponse> mailboxes,
                                         std::span<const imap::NamespaceResponse::Namespace> personal = {});

}  // namespace tolvard
