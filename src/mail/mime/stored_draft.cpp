/*
 * Parses the raw message once, then takes the blind copies and the attachments from that same
 * parse.
 */
#include "mime/stored_draft.hpp"

#include "mime/address_list_text.hpp"
#include "mime/header_values.hpp"

namespace tolvard {

std::optional<StoredDraft> read_stored_draft(std::string_view raw) {
  std::optional<ParsedMessage> message = parse_message(raw, TextContent::as_sent);
  if (!message) return std::nullopt;
  StoredDraft draft;
  if (const HeaderField* bcc = last_header(*message, "Bcc")) {
    // A Bcc value that does not parse leaves bcc empty; the draft still opens.
    if (auto value = parse_address_value(bcc->raw_value)) draft.bcc = address_list_text(*value);
  }
  draft.attachments = take_attachment_contents(*message, "附件");
  return draft;
}

}  // namespace tolvard
