#pragma once
// The MIME tree of an outgoing message's body, and its writer.
#include <string>
#include <string_view>
#include <vector>

namespace tolvard {

struct OutgoingMime {
  // "mixed" or "alternative" for a multipart; empty for a single part.
  std::string multipart;
  std::vector<std::string> headers;  // whole header lines of a single part, no CRLF
  std::string body;                  // transfer-encoded, CRLF line ends
  std::vector<OutgoingMime> parts;
};

OutgoingMime text_part(std::string_view text, std::string_view subtype);
OutgoingMime attachment_part(std::string_view name, std::string_view bytes);
OutgoingMime multipart_of(std::string kind, std::vector<OutgoingMime> parts);

// The entity's headers, a blank line and its body, each multipart with a
// fresh random boundary.
void write_outgoing_mime(const OutgoingMime& mime, std::string& out);

}  // namespace tolvard
