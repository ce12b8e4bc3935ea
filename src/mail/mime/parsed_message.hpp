#pragma once
// The parsed-message view the conversions rely on: the top-level headers in
// message order, the flat part list (part 0 is the message itself) with every
// body decoded, and the text-body, HTML-body and attachment lists of the
// JMAP body-structure rules (RFC 8621 section 4.1.4).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvard {

struct Mailbox {
  std::optional<std::string> name;     // decoded display name
  std::optional<std::string> address;  // absent for a mailbox without one
  bool operator==(const Mailbox&) const = default;
};

// Mailboxes in message order; group members stand inline, group names dropped.
struct AddressValue {
  std::vector<Mailbox> mailboxes;
};

enum class BodyKind { text, html, binary, inline_binary, message, multipart };

struct MessagePart {
  BodyKind kind = BodyKind::binary;
  std::string media_type;  // lower-case "type/subtype"
  // text/html: UTF-8 text (or the decoded bytes, see TextContent); binary:
  // decoded bytes; message: its raw text; multipart: empty. Binary and
  // message parts stay empty when only their sizes were asked for.
  std::string content;
  std::uint64_t size = 0;  // bytes of that content, also when it was not kept
  std::optional<std::string> filename;  // first "filename" of the last Content-Disposition
  std::optional<std::string> name;      // first "name" of the last Content-Type
  std::vector<std::size_t> sub_parts;
};

struct HeaderField {
  std::string name;
  std::string raw_value;  // unfolded bytes as written, not yet decoded
};

struct ParsedMessage {
  std::vector<HeaderField> headers;
  std::vector<MessagePart> parts;
  std::vector<std::size_t> text_body;
  std::vector<std::size_t> html_body;
  std::vector<std::size_t> attachments;
};

// What text and HTML parts hold: their text converted to UTF-8 (for showing
// them), or the bytes as sent with only the transfer encoding undone (for
// saving or forwarding a text attachment unchanged).
enum class TextContent { utf8, as_sent };

// What becomes of the contents of binary and attached-message parts: kept,
// or only measured (a MailItem lists their sizes and nothing else, and an
// attachment is not decoded just to be measured).
enum class PartContents { kept, sizes_only };

// Nothing when the bytes are no message.
std::optional<ParsedMessage> parse_message(std::string_view raw, TextContent text = TextContent::utf8,
                                           PartContents contents = PartContents::kept);

}  // namespace tolvard
