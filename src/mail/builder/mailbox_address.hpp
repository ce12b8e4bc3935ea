#pragma once
#include <string>
#include <string_view>

#include "result.hpp"

namespace tolvard {

struct MailboxAddress {
  std::string name;   // display name, empty when none was typed
  std::string email;  // user@domain
  bool operator==(const MailboxAddress&) const = default;
};

// An address, or a display name with the address in angle brackets. Errors:
// "Missing domain or user", "Unbalanced angle bracket", "Invalid email user",
// "Invalid email domain", "Invalid input".
Result<MailboxAddress> parse_mailbox(std::string_view text);

}  // namespace tolvard
