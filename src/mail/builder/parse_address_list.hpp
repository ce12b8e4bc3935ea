#pragma once
#include <string_view>
#include <vector>

#include "builder/mailbox_address.hpp"
#include "result.hpp"

namespace tolvard {

// Pieces separated by ',' or ';', empty pieces skipped; the first bad piece
// fails the whole list with "{label}地址无效（{piece}）：{reason}".
Result<std::vector<MailboxAddress>> parse_address_list(std::string_view field, std::string_view label);

}  // namespace tolvard
