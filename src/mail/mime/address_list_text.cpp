#include "mime/address_list_text.hpp"

namespace tolvard {

std::string address_list_text(const AddressValue& value) {
  std::string out;
  bool first = true;
  for (const Mailbox& mailbox : value.mailboxes) {
    if (!mailbox.address) continue;
    if (!first) out += ", ";
    out += *mailbox.address;
    first = false;
  }
  return out;
}

}  // namespace tolvard
