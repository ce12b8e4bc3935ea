/*
 * Turns one entry of the attachment list into a name and size, leaving the message unchanged, so a
 * caller can loop until nothing comes back.
 */
#include "mime/next_attachment_item.hpp"

#include "mime/attachment_name.hpp"

namespace tolvard {

std::optional<AttachmentItem> next_attachment_item(const ParsedMessage& message, std::size_t& position) {
  if (position >= message.attachments.size()) return std::nullopt;
  const std::size_t index = message.attachments[position];
  // Ends the walk too, with `position` not advanced.
  if (index >= message.parts.size()) return std::nullopt;
  ++position;
  const MessagePart& part = message.parts[index];
  // Multipart parts never reach the list; their size would be 0.
  const std::uint64_t size = part.kind == BodyKind::multipart ? 0 : part.size;
  return AttachmentItem{attachment_name(part, "未命名附件"), size};
}

}  // namespace tolvard
