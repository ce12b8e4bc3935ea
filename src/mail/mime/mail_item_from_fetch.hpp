#pragma once
// One FETCH response to the MailItem the cache stores and the page shows.
#include <optional>
#include <string_view>

#include "mime/fetched_message.hpp"
#include "records.hpp"

namespace tolvard {

// Nothing when the response has no message text or the text is no message;
// no field of a readable message makes it fail. `account` stays empty.
// Thread-safe: it reads only its arguments.
std::optional<MailItem> mail_item_from_fetch(const FetchedMessage& fetch, std::string_view folder);

// Sets `unread` and `starred` from a FETCH response's FLAGS, as the
// conversion does.
void apply_fetched_flags(MailItem& item, const std::vector<std::string>& flags);

}  // namespace tolvard
