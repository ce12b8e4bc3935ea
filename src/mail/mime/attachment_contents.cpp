#include "mime/attachment_contents.hpp"

#include "mime/attachment_name.hpp"

namespace tolvard {

std::vector<AttachmentContent> take_attachment_contents(ParsedMessage& message, std::string_view unnamed) {
  std::vector<AttachmentContent> out;
  for (std::size_t index : message.attachments) {
    if (index >= message.parts.size()) break;
    MessagePart& part = message.parts[index];
    out.push_back({attachment_name(part, unnamed), part.kind == BodyKind::multipart ? std::string() : std::move(part.content)});
  }
  return out;
}

std::optional<std::vector<AttachmentContent>> attachment_contents(std::string_view raw, std::string_view unnamed) {
  // Saved and forwarded files keep their bytes: a GBK CSV stays GBK.
  std::optional<ParsedMessage> message = parse_message(raw, TextContent::as_sent);
  if (!message) return std::nullopt;
  return take_attachment_contents(*message, unnamed);
}

}  // namespace tolvard
