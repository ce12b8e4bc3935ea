#pragma once
// Steps through the attachment list of a parsed message.
#include <cstddef>
#include <optional>

#include "mime/parsed_message.hpp"
#include "records.hpp"

namespace tolvard {

// The item at `position` of the attachment list (counting from 0), advancing
// `position`; nothing at the end of the list.
std::optional<AttachmentItem> next_attachment_item(const ParsedMessage& message, std::size_t& position);

}  // namespace tolvard
