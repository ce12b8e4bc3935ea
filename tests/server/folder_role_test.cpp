// The choice of a mailbox for a folder role among listed mailboxes.
#include <gtest/gtest.h>

#include "folder_role.hpp"

namespace tolvard {
namespace {

imap::ListResponse box(std::string name, std::vector<std::string> attributes = {}, std::string delimiter = "/") {
  return {std::move(attributes), std::move(delimiter), std::move(name)};
}

TEST(ChooseFolder, SpecialUseThenWholeNameThenFirstNameMatch) {
  using Namespaces = std::vector<imap::NamespaceResponse::Namespace>;
  const Namespaces inbox_dot = {{"INBOX.", "."}};
  struct Case {
    const char* role;
    std::vector<imap::ListResponse> listed;
    std::optional<std::string> chosen;
    Namespaces personal = {};
  } cases[] = {
      {"sent", {box("Sent Items"), box("Sent", {"\\HasNoChildren", "\\Sent"})}, "Sent"},
      {"sent", {box("Unsent"), box("Sent Messages")}, "Sent Messages"},
      {"sent", {box("Unsent"), box("Sent Mail")}, "Unsent"},
      {"sent", {box("Archive/Sent 2019"), box("Archive/Trash 2019"), box("Sent"), box("Trash")}, "Sent"},
      {"trash", {box("Archive/Sent 2019"), box("Archive/Trash 2019"), box("Sent"), box("Trash")}, "Trash"},
      {"trash", {box("INBOX.Archive.Trash 2019", {}, "."), box("INBOX.Trash", {}, ".")}, "INBOX.Trash", inbox_dot},
      {"trash", {box("INBOX.Archive.Trash 2019", {}, "."), box("INBOX.Trash", {}, ".")}, "INBOX.Archive.Trash 2019"},
      {"trash", {box("Old/Trash 2019"), box("inbox/trash")}, "inbox/trash", {{"INBOX", "/"}}},  // prefix without delimiter
      {"trash", {box("INBOX.Old Trash", {}, "."), box("INBOXTrash", {}, ".")}, "INBOX.Old Trash", inbox_dot},
      {"sent", {box("Mail/Old Sent"), box("Sent"), box("Mail/Sent")}, "Sent", {{"Mail/", "/"}, {"", "/"}}},
      {"sent", {box("Archive/Sent 2019"), box("Sent", {"\\HasNoChildren"})}, "Sent"},
      {"sent", {box("&XfJT0ZAB-")}, std::nullopt},  // modified UTF-7 is not decoded
      {"sent", {box("INBOX"), box("已发送")}, "已发送"},
      {"sent", {box("Sent"), box("Outbox", {"\\sent"})}, "Outbox"},  // attributes in any case
      {"trash", {box("Bin", {"\\NOSELECT", "\\TRASH"})}, "Bin"},
      {"sent", {box("Outbox", {"\\SentItems"})}, "Outbox"},
      {"sent", {box("SENT MAIL"), box("sent")}, "sent"},
      {"drafts", {box("Work", {"\\Draft"}), box("My Draft")}, "My Draft"},
      {"drafts", {box("草稿箱")}, "草稿箱"},
      {"junk", {box("Bulk"), box("[Gmail]/Spam", {"\\HasNoChildren"})}, "[Gmail]/Spam"},
      {"junk", {box("垃圾邮件"), box("X", {"\\Junk"})}, "X"},
      {"trash", {box("Deleted Items"), box("Trash")}, "Deleted Items"},
      {"trash", {box("INBOX"), box("Archive")}, std::nullopt},
      {"trash", {box("已删除", {"\\Noselect", "\\Marked"})}, "已删除"},
      {"inbox", {box("INBOX")}, std::nullopt},  // not a listed role
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_folder(c.role, c.listed, c.personal), c.chosen) << c.role << " " << c.listed[0].name;
  }
}

}  // namespace
}  // namespace tolvard
