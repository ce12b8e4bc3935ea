#pragma once
// Drafts live only on the server, in the drafts mailbox; the Message-ID
// made from the page's draft id is the one link to their stored copies.
#include <span>
#include <string>
#include <string_view>

#include "imap/imap_session.hpp"
#include "mime/stored_draft.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

// The page recognises stored drafts by the same domain.
inline constexpr std::string_view DRAFT_ID_DOMAIN = "tolvard-mail.local";

// "<draft-" + id + "@" + DRAFT_ID_DOMAIN + ">", the id unchanged.
std::string draft_message_id(std::string_view draft_id);

// APPEND of message to mailbox with the flags, e.g. {"\\Draft", "\\Seen"}.
Result<void> append_message(ImapSession& session, std::string_view mailbox,
                            std::span<const std::string> flags, std::string_view message);

// Removes every message of mailbox whose Message-ID is the draft's; leaves
// the session logged in with the mailbox selected.
Result<void> delete_draft_by_id(ImapSession& session, std::string_view mailbox,
                                std::string_view draft_id);

Result<void> save_draft_blocking(const AccountConfig& account, const std::string& password,
                                 const std::string& draft_id, const OutMail& out);
// The Bcc and the attachments of the stored draft with this UID, for the
// composer that continues it. Errors: those of fetch_whole_message,
// "邮件解析失败".
Result<StoredDraft> open_draft_blocking(const AccountConfig& account, const std::string& password,
                                        const std::string& folder_key, std::uint32_t uid);
Result<void> discard_draft_blocking(const AccountConfig& account, const std::string& password,
                                    const std::string& draft_id);

}  // namespace tolvard
