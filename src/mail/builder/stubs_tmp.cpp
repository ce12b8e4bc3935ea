#include "builder/build_message.hpp"
#include "builder/parse_address_list.hpp"
namespace tolvard {
Result<MailboxAddress> parse_mailbox(std::string_view) { return fail("Invalid input"); }
Result<std::vector<MailboxAddress>> parse_address_list(std::string_view, std::string_view) { return fail("Invalid input"); }
Result<BuiltMessage> build_message(std::string_view, const OutMail&, std::span<const ForwardedAttachment>,
                                   const std::optional<std::string>&, std::chrono::system_clock::time_point) {
  return fail("构建邮件失败：not built yet");
}
}  // namespace tolvard
