#pragma once
// The two bodies that talk SMTP: sending a message (with its sent copy and
// draft removal) and the connection test of a new account.
#include <string>
#include <vector>

#include "builder/build_message.hpp"
#include "imap/imap_session.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

// Checks the recipients, opens IMAP when the send needs it, builds and sends
// the message; the sent copy, draft removal and LOGOUT afterwards are best
// effort. Errors: "请填写收件人", connect_imap's and resolve_folder's texts,
// "打开文件夹失败：{}", "读取原邮件失败：{}", build_message's texts,
// "SMTP 配置错误：{}", "发送失败：{}".
Result<void> send_mail_blocking(const AccountConfig& account, const std::string& password, const OutMail& out);

// IMAP login and LOGOUT, then SMTP login, NOOP and QUIT. Errors:
// connect_imap's text, "SMTP 配置错误：{}", "SMTP 连接失败：{}",
// "SMTP 服务器拒绝连接".
Result<void> test_account_connection(const AccountConfig& account, const std::string& password);

// The attachments of the message being forwarded, in its order; empty when
// the message is gone or is no message. The mailbox stays selected.
Result<std::vector<ForwardedAttachment>> collect_forwarded_attachments(ImapSession& session,
                                                                       const ForwardRef& forward);

}  // namespace tolvard
