/*
 * Runs single-message actions against the IMAP server: changing a flag, deleting, and fetching a
 * message whole, from which an attachment can be cut out. Functions that take an account open a
 * connection of their own for the call, while those that take a session are steps run on an
 * existing one. Deleting is the longest path: it tries MOVE first, then falls back to copying,
 * marking and expunging, and stops at the first of those steps that fails.
 */
#include "message_ops.hpp"

#include <fmt/format.h>

#include "folder_role.hpp"
#include "imap/quote.hpp"
#include "mime/attachment_contents.hpp"
#include "open_folder.hpp"

namespace tolvard {

// An empty UID gives an empty list without a command, since UID FETCH needs a message set. PEEK
// keeps the fetch from setting \Seen.
Result<std::vector<imap::FetchResponse>> uid_fetch_full_message(ImapSession& session,
                                                                std::string_view uid) {
  if (uid.empty()) return std::vector<imap::FetchResponse>{};
  return session.uid_fetch(uid, "BODY.PEEK[]");
}

// The pointer refers into `responses`, so it is valid only while that vector lives unchanged.
const std::string* fetched_message_text(const std::vector<imap::FetchResponse>& responses,
                                        std::uint32_t uid) {
  for (const auto& r : responses) {
    if (r.uid != uid) continue;
    if (const std::string* text = r.whole_message()) return text;
  }
  return nullptr;
}

Result<void> uid_store_deleted(ImapSession& session, std::string_view uid_set) {
  return session.command(fmt::format("UID STORE {} +FLAGS (\\Deleted)", uid_set));
}

Result<void> expunge_uids(ImapSession& session, std::string_view uid_set) {
  // A plain EXPUNGE removes every \Deleted message, other clients' too: it
  // is sent only to a server known to lack UIDPLUS.
  auto uidplus = has_capability(session, "UIDPLUS");
  Result<void> done = !uidplus  ? Result<void>(fail(uidplus.error()))
                      : *uidplus ? session.command(fmt::format("UID EXPUNGE {}", uid_set))
                                 : session.command("EXPUNGE");
  // A failed capability lookup gets the same prefix as a refused command; in that case no expunge
  // of either kind was sent.
  if (!done) return fail(fmt::format("清理文件夹失败（EXPUNGE）：{}", done.error()));
  return {};
}

// The flag name is checked before connecting, so an unknown one costs no login. The sign makes the
// server add or remove this one flag and leave the others: uid 42 with "seen" switched off sends
// UID STORE 42 -FLAGS (\Seen).
Result<void> set_flag_blocking(const AccountConfig& account, const std::string& password,
                               const std::string& folder_key, const std::string& flag,
                               std::uint32_t uid, bool on) {
  std::string_view imap_flag;
  if (flag == "seen") {
    imap_flag = "\\Seen";
  } else if (flag == "flagged") {
    imap_flag = "\\Flagged";
  } else {
    return fail(fmt::format("不支持的标记：{}", flag));
  }
  auto folder = open_folder(account, password, folder_key);
  if (!folder) return fail(folder.error());
  auto stored = folder->session.command(
      fmt::format("UID STORE {} {}FLAGS ({})", uid, on ? '+' : '-', imap_flag));
  if (!stored) return fail(fmt::format("同步标记失败：{}", stored.error()));
  folder->session.logout();
  return {};
}

namespace {

// Steps 2 to 10 of a delete; the caller sends LOGOUT whatever happens.
Result<void> delete_in_session(ImapSession& session, const std::string& folder_key,
                               std::uint32_t uid) {
  const std::string uid_text = std::to_string(uid);
  auto mailbox = resolve_folder(session, folder_key);
  if (!mailbox) return fail(mailbox.error());
  if (auto s = session.select(*mailbox); !s) {
    return fail(fmt::format("打开文件夹“{}”失败：{}", *mailbox, s.error()));
  }
  // A message already in the trash skips the move and is marked and expunged where it lies.
  if (folder_key != "trash") {
    auto trash = resolve_folder(session, "trash");
    if (!trash) return fail(trash.error());
    // A name that cannot be quoted rules out MOVE as well; its error then surfaces through the
    // COPY result below.
    auto quoted = imap::quote_string(*trash);
    // MOVE unknown counts as absent: a broken session fails the COPY below.
    if (has_capability(session, "MOVE").value_or(false) && quoted &&
        session.command(fmt::format("UID MOVE {} {}", uid_text, *quoted))) {
      // MOVE has already taken the message out of the source mailbox, so nothing is left to mark
      // or expunge.
      return {};
    }
    // A refused or impossible MOVE falls back to COPY without a trace.
    Result<void> copied = quoted ? session.command(fmt::format("UID COPY {} {}", uid_text, *quoted))
                                 : Result<void>(fail(quoted.error()));
    // Returning here keeps the original unmarked: without a copy in the trash, the steps below
    // would destroy the only one.
    if (!copied) {
      return fail(fmt::format("移入已删除失败（UID COPY {} → {}）：{}", uid_text, *trash,
                              copied.error()));
    }
  }
  if (auto s = uid_store_deleted(session, uid_text); !s) {
    return fail(fmt::format("标记删除失败（UID STORE {}）：{}", uid_text, s.error()));
  }
  return expunge_uids(session, uid_text);
}

}  // namespace

Result<void> delete_mail_blocking(const AccountConfig& account, const std::string& password,
                                  const std::string& folder_key, std::uint32_t uid) {
  auto session = connect_imap(account, password);
  if (!session) return fail(session.error());
  // The result is held back so that LOGOUT goes out after success and failure alike, without
  // changing what the caller sees.
  auto result = delete_in_session(*session, folder_key, uid);
  session->logout();
  return result;
}

Result<std::string> fetch_whole_message(const AccountConfig& account, const std::string& password,
                                        const std::string& folder_key, std::uint32_t uid) {
  auto folder = open_folder(account, password, folder_key);
  if (!folder) return fail(folder.error());
  auto fetched = uid_fetch_full_message(folder->session, std::to_string(uid));
  if (!fetched) return fail(fmt::format("读取邮件失败：{}", fetched.error()));
  const std::string* text = fetched_message_text(*fetched, uid);
  // The command succeeded but brought no body for this UID, which is reported as the message no
  // longer existing.
  if (!text) return fail("邮件已不存在");
  // Copied because `text` points into `fetched`, which ends with this function.
  std::string message = *text;
  folder->session.logout();
  return message;
}

// The connection is finished before parsing starts, so decoding works on local text alone. `index`
// counts from 0 in the order attachment_contents returns: with two attachments, 0 and 1 are valid
// and 2 is refused.
Result<DownloadedAttachment> download_attachment_blocking(const AccountConfig& account,
                                                          const std::string& password,
                                                          const std::string& folder_key,
                                                          std::uint32_t uid, std::uint64_t index) {
  auto message = fetch_whole_message(account, password, folder_key, uid);
  if (!message) return fail(message.error());
  auto attachments = attachment_contents(*message, "附件");
  if (!attachments) return fail("邮件解析失败");
  if (index >= attachments->size()) return fail("附件不存在");
  auto& chosen = (*attachments)[index];
  return DownloadedAttachment{std::move(chosen.name), std::move(chosen.bytes)};
}

}  // namespace tolvard
