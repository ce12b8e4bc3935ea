#pragma once
// What a reopened draft needs beyond its MailItem: the blind copies (only a
// stored draft carries a Bcc header) and the attachments with their bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mime/attachment_contents.hpp"

namespace tolvard {

struct StoredDraft {
  std::string bcc;  // the last Bcc header's addresses joined by ", "; empty without one
  std::vector<AttachmentContent> attachments;  // unnamed ones named "附件"
};

// Nothing when `raw` is no message.
std::optional<StoredDraft> read_stored_draft(std::string_view raw);

}  // namespace tolvard
