#include "send_mail.hpp"

#include <optional>

#include <fmt/format.h>

#include "blank_text.hpp"
#include "builder/message_id.hpp"
#include "drafts.hpp"
#include "folder_role.hpp"
#include "message_ops.hpp"
#include "mime/attachment_contents.hpp"
#include "smtp/smtp_session.hpp"

namespace tolvard {
namespace {

const std::string kSentFlags[] = {"\\Seen"};

// Opens the SMTP session and sends; the session is closed either way.
SmtpResult<void> deliver(const SmtpSettings& settings, const BuiltMessage& message) {
  auto session = open_smtp_session(settings);
  if (!session) return std::unexpected(session.error());
  return smtp_send(*session, message.envelope, message.bytes);
}

// After a send: the failures of these steps are the user's loss of a copy
// or a stale draft, never a failed send, so they are dropped.
void after_send(ImapSession& session, const AccountConfig& account, const OutMail& out, const std::string& bytes) {
  if (account.save_sent_copy) {
    if (auto sent = resolve_folder(session, "sent")) (void)append_message(session, *sent, kSentFlags, bytes);
  }
  if (out.draft_id) {
    if (auto drafts = resolve_folder(session, "drafts")) (void)delete_draft_by_id(session, *drafts, *out.draft_id);
  }
  session.logout();
}

}  // namespace

Result<std::vector<ForwardedAttachment>> collect_forwarded_attachments(ImapSession& session,
                                                                       const ForwardRef& forward) {
  auto mailbox = resolve_folder(session, forward.folder);
  if (!mailbox) return fail(mailbox.error());
  if (auto s = session.select(*mailbox); !s) return fail(fmt::format("打开文件夹失败：{}", s.error()));
  auto fetched = uid_fetch_full_message(session, std::to_string(forward.uid));
  if (!fetched) return fail(fmt::format("读取原邮件失败：{}", fetched.error()));
  std::vector<ForwardedAttachment> found;
  // A message deleted meanwhile, or one that does not parse, is forwarded
  // without its attachments rather than not at all.
  const std::string* text = fetched_message_text(*fetched, forward.uid);
  if (!text) return found;
  auto contents = attachment_contents(*text, "附件");
  if (!contents) return found;
  for (auto& c : *contents) found.push_back({std::move(c.name), std::move(c.bytes)});
  return found;
}

Result<void> send_mail_blocking(const AccountConfig& account, const std::string& password, const OutMail& out) {
  if (is_blank(out.to) && is_blank(out.cc) && is_blank(out.bcc)) return fail("请填写收件人");

  // Opened before anything is sent, so that a login failure stops the send.
  std::optional<ImapSession> imap;
  if (out.forward || out.draft_id || account.save_sent_copy) {
    auto session = connect_imap(account, password);
    if (!session) return fail(session.error());
    imap.emplace(std::move(*session));
  }
  std::vector<ForwardedAttachment> forwarded;
  if (out.forward) {
    auto collected = collect_forwarded_attachments(*imap, *out.forward);
    if (!collected) return fail(collected.error());
    forwarded = std::move(*collected);
  }
  // The server must not be left to add one (Exim does not): the sent copy
  // carries the same identifier, so replies to either thread.
  auto built = build_message(account.address, out, forwarded, new_message_id(account.address));
  if (!built) return fail(built.error());
  auto settings = smtp_transport_for(account, password);
  if (!settings) return fail(settings.error());
  if (auto sent = deliver(*settings, *built); !sent) return fail(fmt::format("发送失败：{}", sent.error().text()));

  if (imap) after_send(*imap, account, out, built->bytes);
  return {};
}

Result<void> test_account_connection(const AccountConfig& account, const std::string& password) {
  auto imap = connect_imap(account, password);
  if (!imap) return fail(imap.error());
  imap->logout();

  auto settings = smtp_transport_for(account, password);
  if (!settings) return fail(settings.error());
  auto session = open_smtp_session(*settings);
  if (!session) return fail(fmt::format("SMTP 连接失败：{}", session.error().text()));

  auto noop = smtp_noop(*session);
  const bool accepted = noop && noop->code == 250;
  if (!accepted) session->mark_broken();
  if (auto quit = smtp_quit(*session); !quit) {
    smtp_abort(*session);
    return fail(fmt::format("SMTP 连接失败：{}", quit.error().text()));
  }
  session->shutdown();
  if (!accepted) return fail("SMTP 服务器拒绝连接");
  return {};
}

}  // namespace tolvard
