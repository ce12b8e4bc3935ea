/*
 * Builds a mail item from the parsed text of a fetched message. Headers are read from their last
 * occurrence, and one that is missing or unreadable leaves a default or fallback value in its
 * field. The body texts are moved out of the parsed message rather than copied, so the steps
 * depend on their order: attachments are measured first, the texts are taken next, and the preview
 * is cut from the finished body.
 */
#include "mime/mail_item_from_fetch.hpp"

#include <algorithm>

#include "mime/address_list_text.hpp"
#include "mime/header_values.hpp"
#include "mime/html_text.hpp"
#include "mime/next_attachment_item.hpp"
#include "mime/preview_text.hpp"

namespace tolvard {
namespace {

std::optional<AddressValue> last_address(const ParsedMessage& message, std::string_view name) {
  const HeaderField* header = last_header(message, name);
  if (!header) return std::nullopt;
  return parse_address_value(header->raw_value);
}

// Null for an empty list or an index outside the part list. The pointer leads into
// `message.parts`, so it holds only while that vector is not resized.
MessagePart* first_of(ParsedMessage& message, const std::vector<std::size_t>& list) {
  if (list.empty() || list.front() >= message.parts.size()) return nullptr;
  return &message.parts[list.front()];
}

struct BodyTexts {
  std::string body;
  std::optional<std::string> html;
};

// `body` and `html` from the first entries of the two body lists. A part's
// text is moved into the item once nothing else reads it (a plain-text-only
// message lists its one part in both lists).
BodyTexts body_texts(ParsedMessage& message) {
  MessagePart* text = first_of(message, message.text_body);
  MessagePart* html = first_of(message, message.html_body);
  // A body list may start with a part that is not text, such as an image; it then counts as having
  // no text on that side.
  if (text && text->kind != BodyKind::text && text->kind != BodyKind::html) text = nullptr;
  if (html && html->kind != BodyKind::text && html->kind != BodyKind::html) html = nullptr;
  BodyTexts out;
  // These four steps read before they move, because both pointers may name the same part. A
  // plain-text part is turned into HTML before its content moves to `body`, and an HTML part is
  // turned into text before its content moves to `html`.
  if (html && html->kind == BodyKind::text) out.html = text_to_html(html->content);
  if (text && text->kind == BodyKind::text) out.body = std::move(text->content);
  if (text && text->kind == BodyKind::html) out.body = html_to_text(text->content);
  if (html && html->kind == BodyKind::html) out.html = std::move(html->content);
  // Reads `out.html`, since the part's own content may already have been moved away.
  if (!text && out.html) out.body = strip_markup(*out.html);
  return out;
}

bool has_flag(const std::vector<std::string>& flags, std::string_view wanted) {
  return std::any_of(flags.begin(), flags.end(), [&](const std::string& f) {
    return f.size() == wanted.size() &&
           std::equal(f.begin(), f.end(), wanted.begin(), [](char a, char b) {
             // Folds ASCII letters only, whatever the locale: 'S' (83) becomes 115, the code of
             // 's'.
             return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
           });
  });
}

}  // namespace

void apply_fetched_flags(MailItem& item, const std::vector<std::string>& flags) {
  // IMAP system flags are case-insensitive.
  item.unread = !has_flag(flags, "\\Seen");
  // Both fields are overwritten on each call, so an empty flag list gives an unread, unstarred
  // item.
  item.starred = has_flag(flags, "\\Flagged");
}

std::optional<MailItem> mail_item_from_fetch(const FetchedMessage& fetch, std::string_view folder) {
  if (!fetch.message_text) return std::nullopt;
  std::optional<ParsedMessage> message = parse_message(*fetch.message_text, TextContent::utf8, PartContents::sizes_only);
  if (!message) return std::nullopt;

  MailItem item;
  // Without a UID in the response, the sequence number stands in.
  item.uid = fetch.uid.value_or(fetch.sequence);
  if (auto from = last_address(*message, "From"); from && !from->mailboxes.empty()) {
    const Mailbox& sender = from->mailboxes.front();
    item.from_address = sender.address.value_or("");
    // An absent or empty display name shows the address instead.
    item.from_name = sender.name && !sender.name->empty() ? *sender.name : item.from_address;
  }
  // Attachment sizes are read before any body text leaves its part.
  std::size_t position = 0;
  while (auto attachment = next_attachment_item(*message, position)) item.attachments.push_back(std::move(*attachment));
  BodyTexts texts = body_texts(*message);
  item.body = std::move(texts.body);
  item.preview = preview_text(item.body);
  item.folder = std::string(folder);
  if (const HeaderField* id = last_header(*message, "Message-ID"))
    item.message_id = parse_message_id(id->raw_value).value_or("");
  if (auto to = last_address(*message, "To")) item.to = address_list_text(*to);
  if (auto cc = last_address(*message, "Cc")) item.cc = address_list_text(*cc);
  const HeaderField* subject = last_header(*message, "Subject");
  // The placeholder covers a missing header and one that yields no value.
  item.subject = subject ? parse_subject_text(subject->raw_value).value_or("（无主题）") : "（无主题）";
  item.html = std::move(texts.html);
  if (const HeaderField* date = last_header(*message, "Date"))
    if (auto parsed = parse_message_date(date->raw_value)) item.date = rfc3339_text(*parsed);
  apply_fetched_flags(item, fetch.flags);
  return item;
}

}  // namespace tolvard
