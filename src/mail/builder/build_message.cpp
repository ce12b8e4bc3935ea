/*
 * Turns an outgoing mail into the finished message text plus the envelope it is sent with. Both
 * public builders go through one internal function and differ in whether a Bcc header is written.
 * That function parses the addresses, builds the MIME tree from the texts and attachments, fills
 * the envelope and then writes the headers and the body. Its checks come before the first header
 * is written, so a failure returns an error text and no partial message.
 */
#include "builder/build_message.hpp"

#include <fmt/format.h>

#include <ctime>

#include "builder/header_encoding.hpp"
#include "builder/outgoing_mime.hpp"
#include "builder/parse_address_list.hpp"
#include "builder/strict_base64.hpp"

namespace tolvard {
namespace {

// Tue, 01 Dec 2026 08:05:09 +0000
std::string utc_date_text(std::chrono::system_clock::time_point now) {
  // Both tables are indexed directly by the tm fields, so they must start at Sunday and January.
  // Fixed English names keep the date independent of the process locale.
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  // Fills the caller's own struct, where gmtime would share a static one between threads.
  gmtime_r(&seconds, &tm);
  return fmt::format("{}, {:02} {} {:04} {:02}:{:02}:{:02} +0000", days[tm.tm_wday], tm.tm_mday, months[tm.tm_mon],
                     tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

enum class BccHeader { left_out, written };

Result<BuiltMessage> build(std::string_view from_address, const OutMail& out,
                           std::span<const ForwardedAttachment> extra_attachments,
                           const std::optional<std::string>& message_id, std::chrono::system_clock::time_point now,
                           BccHeader bcc_header) {
  auto from = parse_mailbox(from_address);
  if (!from) return fail(fmt::format("发件地址无效：{}", from.error()));
  from->name.clear();  // the From header carries the bare address

  auto to = parse_address_list(out.to, "收件人");
  if (!to) return fail(to.error());
  auto cc = parse_address_list(out.cc, "抄送");
  if (!cc) return fail(cc.error());
  auto bcc = parse_address_list(out.bcc, "密送");
  if (!bcc) return fail(bcc.error());

  std::optional<std::string> reply_to;
  // An empty identifier counts as none. One without a leading bracket is wrapped, so abc@host
  // becomes <abc@host>, while <abc@host> stays as it is.
  if (out.in_reply_to && !out.in_reply_to->empty())
    reply_to = out.in_reply_to->front() == '<' ? *out.in_reply_to : "<" + *out.in_reply_to + ">";
  // Identifiers are written raw, so a line break in one would start a header
  // of its own: such a value is refused rather than written.
  if ((reply_to && has_line_break(*reply_to)) || (message_id && has_line_break(*message_id)))
    return fail(message_build_error_text("header value contains a line break"));

  // In an alternative part the last version a reader can show is preferred, so plain text must
  // come before HTML. Without HTML the text still gets a multipart wrapper.
  OutgoingMime body = out.html ? multipart_of("alternative", {text_part(out.text, "plain"), text_part(*out.html, "html")})
                               : multipart_of("mixed", {text_part(out.text, "plain")});
  std::vector<OutgoingMime> attachments;
  for (const OutAttachment& attachment : out.attachments) {
    auto bytes = decode_base64_strict(attachment.data);
    if (!bytes) return fail(fmt::format("附件 {} 解码失败：{}", attachment.name, bytes.error()));
    attachments.push_back(attachment_part(attachment.name, *bytes));
  }
  for (const ForwardedAttachment& attachment : extra_attachments)
    attachments.push_back(attachment_part(attachment.name, attachment.content));
  if (!attachments.empty()) {
    // The body must be the first part, ahead of the attachments. It is moved into the list and the
    // variable then receives the new outer part, so an HTML mail with a file becomes
    // mixed(alternative(plain, html), file).
    attachments.insert(attachments.begin(), std::move(body));
    body = multipart_of("mixed", std::move(attachments));
  }

  BuiltMessage message;
  message.envelope.from = from->email;
  for (const auto* list : {&*to, &*cc, &*bcc})
    for (const MailboxAddress& mailbox : *list) message.envelope.recipients.push_back(mailbox.email);
  // Counts all three lists together: a mail with only Bcc recipients passes, one with no
  // recipients is refused, drafts included.
  if (message.envelope.recipients.empty())
    return fail(message_build_error_text("missing destination address, invalid envelope"));

  // A sent message keeps Bcc in the envelope only.
  std::string& bytes = message.bytes;
  bytes += mailbox_list_header("From", {*from}) + "\r\n";
  bytes += unstructured_header("Subject", single_line(out.subject)) + "\r\n";
  if (!to->empty()) bytes += mailbox_list_header("To", *to) + "\r\n";
  if (!cc->empty()) bytes += mailbox_list_header("Cc", *cc) + "\r\n";
  if (bcc_header == BccHeader::written && !bcc->empty()) bytes += mailbox_list_header("Bcc", *bcc) + "\r\n";
  // Both headers carry the same single identifier. They are written without folding or encoding,
  // which is why line breaks were refused above.
  if (reply_to) {
    bytes += fmt::format("In-Reply-To: {}\r\n", *reply_to);
    bytes += fmt::format("References: {}\r\n", *reply_to);
  }
  if (message_id) bytes += fmt::format("Message-ID: {}\r\n", *message_id);
  bytes += "MIME-Version: 1.0\r\n";
  bytes += fmt::format("Date: {}\r\n", utc_date_text(now));
  // Must come last: it appends to the same string, and no blank line has been written after the
  // headers at this point.
  write_outgoing_mime(body, bytes);
  return message;
}

}  // namespace

std::string message_build_error_text(std::string_view cause) { return fmt::format("构建邮件失败：{}", cause); }

Result<BuiltMessage> build_message(std::string_view from_address, const OutMail& out,
                                   std::span<const ForwardedAttachment> extra_attachments,
                                   const std::optional<std::string>& message_id,
                                   std::chrono::system_clock::time_point now) {
  return build(from_address, out, extra_attachments, message_id, now, BccHeader::left_out);
}

Result<BuiltMessage> build_draft_message(std::string_view from_address, const OutMail& out,
                                         const std::string& message_id, std::chrono::system_clock::time_point now) {
  return build(from_address, out, {}, message_id, now, BccHeader::written);
}

}  // namespace tolvard
