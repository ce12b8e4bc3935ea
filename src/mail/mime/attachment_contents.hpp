#pragma once
// The attachments of a raw message with their decoded contents, for
// downloading one and for carrying them over into a forward.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mime/parsed_message.hpp"

namespace tolvard {

struct AttachmentContent {
  std::string name;   // as decoded; `unnamed` when the part has no file name
  std::string bytes;  // the part's bytes with the transfer encoding undone (text
                      // parts keep their charset); attached message: its raw
                      // text; multipart: empty
};

// The attachment list of `raw` in message order, or nothing when `raw` is no
// message. Downloads and forwards pass "附件" as `unnamed`; an attribute that
// is present but empty gives the empty name.
std::optional<std::vector<AttachmentContent>> attachment_contents(std::string_view raw,
                                                                  std::string_view unnamed);

// The same from a message parsed with TextContent::as_sent; the contents are
// moved out of its parts.
std::vector<AttachmentContent> take_attachment_contents(ParsedMessage& message, std::string_view unnamed);

}  // namespace tolvard
