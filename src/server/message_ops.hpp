#pragma once
// Operations on one message on the server (flags, delete, attachment
// download) and the session steps that drafts and sending share.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imap/imap_session.hpp"
#include "imap/response.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

struct DownloadedAttachment {
  std::string name;   // "附件" when the attachment names none
  std::string bytes;  // content with the transfer encoding undone
};

// flag: "seen" or "flagged"; on sets it, off clears it.
Result<void> set_flag_blocking(const AccountConfig& account, const std::string& password,
                               const std::string& folder_key, const std::string& flag,
                               std::uint32_t uid, bool on);

// Moves the message to the trash mailbox, or removes it for good when the
// folder is "trash". Sends LOGOUT on every path once logged in.
Result<void> delete_mail_blocking(const AccountConfig& account, const std::string& password,
                                  const std::string& folder_key, std::uint32_t uid);

// One message whole (a PEEK), for a download or a reopened draft; LOGOUT
// once its text is in hand. Errors: open_folder's texts, "读取邮件失败：{}",
// "邮件已不存在".
Result<std::string> fetch_whole_message(const AccountConfig& account, const std::string& password,
                                        const std::string& folder_key, std::uint32_t uid);

Result<DownloadedAttachment> download_attachment_blocking(const AccountConfig& account,
                                                          const std::string& password,
                                                          const std::string& folder_key,
                                                          std::uint32_t uid, std::uint64_t index);

// Session steps; the caller has selected the mailbox. Errors of the first
// two are the IMAP client's texts, unchanged.
Result<std::vector<imap::FetchResponse>> uid_fetch_full_message(ImapSession& session,
                                                                std::string_view uid);
// The message text that answers a UID FETCH of `uid`: the first response with
// that UID that carries BODY[]. Unsolicited FETCHes (another client changing
// flags meanwhile) do not count. Null when none does.
const std::string* fetched_message_text(const std::vector<imap::FetchResponse>& responses,
                                        std::uint32_t uid);
Result<void> uid_store_deleted(ImapSession& session, std::string_view uid_set);
// UID EXPUNGE with UIDPLUS, else EXPUNGE. Error: "清理文件夹失败（EXPUNGE）：{}".
Result<void> expunge_uids(ImapSession& session, std::string_view uid_set);

}  // namespace tolvard
