#pragma once
// The server side of fetch_folder: the newest messages of one folder.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records.hpp"
#include "result.hpp"

namespace tolvard {

class ImapSession;

// The sequence set "first:count" of the newest `limit` messages. A limit
// of 0 gives "count+1:count", left for the server to judge.
std::string newest_sequence_set(std::uint32_t count, std::uint32_t limit);

// By uid, largest first; equal uids keep their order.
void sort_mail_items_by_uid_desc(std::vector<MailItem>& items);

// One FETCH (UID FETCH when by_uid) of the set's whole messages on a
// selected mailbox, `wanted` of them expected: its answers converted as they
// arrive, in response order, one per UID. Error: "读取邮件失败：{}".
Result<std::vector<MailItem>> fetch_mail_items(ImapSession& session, const std::string& set, bool by_uid,
                                              const std::string& folder_key, std::size_t wanted);

// Items with `account` empty and `folder` = folder_key, largest uid first.
Result<std::vector<MailItem>> fetch_folder_blocking(const AccountConfig& account,
                                                    const std::string& password,
                                                    const std::string& folder_key,
                                                    std::optional<std::uint32_t> limit);

}  // namespace tolvard
