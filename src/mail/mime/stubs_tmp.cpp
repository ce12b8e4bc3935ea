/*
 * Fixed answers for functions of the MIME reader and the message builder: the arguments are
 * ignored, and the result is nothing, an empty text or an error.
 */
#include "builder/build_message.hpp"
#include "builder/parse_address_list.hpp"
#include "mime/address_list_text.hpp"
#include "mime/attachment_contents.hpp"
#include "mime/mail_item_from_fetch.hpp"
#include "mime/next_attachment_item.hpp"

namespace tolvard {
std::optional<MailItem> mail_item_from_fetch(const FetchedMessage&, std::string_view) { return std::nullopt; }
std::optional<std::vector<AttachmentContent>> attachment_contents(std::string_view, std::string_view) { return std::nullopt; }
// The std::size_t argument is left unchanged; a caller that loops until nothing comes back ends on
// its first call.
std::optional<AttachmentItem> next_attachment_item(const ParsedMessage&, std::size_t&) { return std::nullopt; }
std::string address_list_text(const AddressValue&) { return {}; }
std::optional<ParsedMessage> parse_message(std::string_view) { return std::nullopt; }
// Even a well-formed address gets this error.
Result<MailboxAddress> parse_mailbox(std::string_view) { return fail("Invalid input"); }
Result<std::vector<MailboxAddress>> parse_address_list(std::string_view, std::string_view) { return fail("Invalid input"); }
Result<BuiltMessage> build_message(std::string_view, const OutMail&, std::span<const ForwardedAttachment>,
                                   const std::optional<std::string>&, std::chrono::system_clock::time_point) {
  return fail("构建邮件失败：not built yet");
}
}  // namespace tolvard
