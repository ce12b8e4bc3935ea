#pragma once
#include <string>

#include "mime/parsed_message.hpp"

namespace tolvard {

// The addresses of an address value joined by ", "; display names and group
// names are dropped, mailboxes without an address skipped.
std::string address_list_text(const AddressValue& value);

}  // namespace tolvard
