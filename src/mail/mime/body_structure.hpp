#pragma once
// The text-body, HTML-body and attachment lists of RFC 8621 section 4.1.4.
#include "mime/parsed_message.hpp"

namespace tolvard {

// Fills the three lists of `message` from its part tree (part 0 the root).
// `is_attachment_disposition[i]` / `has_name[i]` describe part i.
struct PartTraits {
  bool attachment_disposition = false;
  bool has_name = false;
};
void fill_body_lists(ParsedMessage& message, const std::vector<PartTraits>& traits);

}  // namespace tolvard
