/*
 * Saves, opens and discards drafts kept in an IMAP mailbox. A draft is recognised by the
 * Message-ID derived from its draft id, so saving again means storing a new message and deleting
 * the earlier ones found under that ID. Saving and discarding each open their own connection, and
 * the first error ends the work. Copies are deleted by UID, so the mailbox that was searched has
 * to stay selected until they are gone.
 */
#include "drafts.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <set>

#include "blank_text.hpp"
#include "builder/build_message.hpp"
#include "folder_role.hpp"
#include "imap/quote.hpp"
#include "message_ops.hpp"

namespace tolvard {
namespace {

// \Seen keeps the stored draft from counting as unread.
const std::string kDraftFlags[] = {"\\Draft", "\\Seen"};

// The stored copies of a draft, as a UID set ("12,40,41"); empty when none.
Result<std::string> find_draft_copies(ImapSession& session, std::string_view mailbox,
                                      std::string_view draft_id) {
  if (auto s = session.select(mailbox); !s) return fail(fmt::format("打开草稿箱失败：{}", s.error()));
  auto wanted = imap::quote_string(draft_message_id(draft_id));
  if (!wanted) return fail(fmt::format("查找草稿失败：{}", wanted.error()));
  auto uids = session.uid_search(fmt::format("HEADER Message-ID {}", *wanted));
  if (!uids) return fail(fmt::format("查找草稿失败：{}", uids.error()));
  std::set<std::uint32_t> unique(uids->begin(), uids->end());
  return fmt::format("{}", fmt::join(unique, ","));
}

Result<void> remove_copies(ImapSession& session, const std::string& uid_set) {
  // Having no stored copy is a success, so a first save and a repeated discard pass through here
  // without a command.
  if (uid_set.empty()) return {};
  // Expunging removes only messages flagged as deleted, so the flag has to be set first.
  if (auto s = uid_store_deleted(session, uid_set); !s) {
    return fail(fmt::format("删除旧草稿失败：{}", s.error()));
  }
  return expunge_uids(session, uid_set);
}

}  // namespace

std::string draft_message_id(std::string_view draft_id) {
  return fmt::format("<draft-{}@{}>", draft_id, DRAFT_ID_DOMAIN);
}

Result<void> append_message(ImapSession& session, std::string_view mailbox,
                            std::span<const std::string> flags, std::string_view message) {
  auto quoted = imap::quote_string(mailbox);
  if (!quoted) return fail(quoted.error());
  return session.client().append(*quoted, flags, message);
}

Result<void> delete_draft_by_id(ImapSession& session, std::string_view mailbox,
                                std::string_view draft_id) {
  auto copies = find_draft_copies(session, mailbox, draft_id);
  if (!copies) return fail(copies.error());
  return remove_copies(session, *copies);
}

Result<void> save_draft_blocking(const AccountConfig& account, const std::string& password,
                                 const std::string& draft_id, const OutMail& out) {
  OutMail copy = out;
  // A draft without a recipient is stored with the account's own address; the caller's OutMail
  // stays as it was.
  if (is_blank(copy.to)) copy.to = account.address;
  copy.forward.reset();
  copy.draft_id.reset();
  // Built before connecting, so a draft that cannot be built fails without opening a session.
  auto built = build_draft_message(account.address, copy, draft_message_id(draft_id));
  if (!built) return fail(built.error());

  auto session = connect_imap(account, password);
  if (!session) return fail(session.error());
  auto mailbox = resolve_folder(*session, "drafts");
  if (!mailbox) return fail(mailbox.error());
  // The old copies go only after the new one is stored, so a refused
  // APPEND never leaves the server without the user's draft.
  auto old_copies = find_draft_copies(*session, *mailbox, draft_id);
  if (!old_copies) return fail(old_copies.error());
  // The new message is built with the same Message-ID, so a search made after this APPEND would
  // list it among the copies to delete.
  if (auto a = append_message(*session, *mailbox, kDraftFlags, built->bytes); !a) {
    return fail(fmt::format("保存草稿失败：{}", a.error()));
  }
  // An error here comes after the new copy has been stored.
  if (auto r = remove_copies(*session, *old_copies); !r) return r;
  session->logout();
  return {};
}

Result<StoredDraft> open_draft_blocking(const AccountConfig& account, const std::string& password,
                                        const std::string& folder_key, std::uint32_t uid) {
  auto message = fetch_whole_message(account, password, folder_key, uid);
  if (!message) return fail(message.error());
  auto draft = read_stored_draft(*message);
  if (!draft) return fail("邮件解析失败");
  // Moved, so the attachment bytes are not copied into the Result.
  return std::move(*draft);
}

Result<void> discard_draft_blocking(const AccountConfig& account, const std::string& password,
                                    const std::string& draft_id) {
  auto session = connect_imap(account, password);
  if (!session) return fail(session.error());
  auto mailbox = resolve_folder(*session, "drafts");
  if (!mailbox) return fail(mailbox.error());
  if (auto d = delete_draft_by_id(*session, *mailbox, draft_id); !d) return d;
  session->logout();
  return {};
}

}  // namespace tolvard
