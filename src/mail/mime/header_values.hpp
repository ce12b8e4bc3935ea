#pragma once
// Typed readings of the top-level headers, by the rule that the last header
// of a name decides: if its value is not of the kind wanted, the default
// applies even when an earlier header would have served.
#include <optional>
#include <string>
#include <string_view>

#include "mime/message_date.hpp"
#include "mime/parsed_message.hpp"

namespace tolvard {

const HeaderField* last_header(const ParsedMessage& message, std::string_view name);

std::optional<AddressValue> parse_address_value(std::string_view raw);
// Nothing for a value that is blank after the colon.
std::optional<std::string> parse_subject_text(std::string_view raw);
// The last <...> identifier without its brackets and the white space inside
// them; a value without brackets is taken trimmed.
std::optional<std::string> parse_message_id(std::string_view raw);

}  // namespace tolvard
