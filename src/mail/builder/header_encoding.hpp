#pragma once
// Header texts as they go on the wire: non-ASCII as RFC 2047 "=?utf-8?b?"
// words, long lines folded, file names in RFC 2231 form.
#include <string>
#include <string_view>
#include <vector>

#include "builder/mailbox_address.hpp"

namespace tolvard {

// "Name: value" folded to lines of at most 76 characters where white space
// allows, joined by CRLF + space; no trailing CRLF. `value` must hold no CR or LF.
std::string unstructured_header(std::string_view name, std::string_view value);
std::string mailbox_list_header(std::string_view name, const std::vector<MailboxAddress>& mailboxes);
// The Content-Disposition line of an attachment.
std::string attachment_disposition_header(std::string_view file_name);

// Line breaks typed into a one-line text become single spaces.
std::string single_line(std::string_view text);

}  // namespace tolvard
