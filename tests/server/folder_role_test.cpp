// The choice of a mailbox for a folder role among listed mailboxes.
#include <gtest/gtest.h>

#include "folder_role.hpp"

namespace tolvard {
namespace {

imap::ListResponse box(std::string name, std::vector<std::string> attributes = {}) {
  return {std::move(attributes), "/", std::move(name)};
}

TEST(ChooseFolder, SpecialUseThenFirstNameMatch) {
  struct Case {
    const char* role;
    std::vector<imap::ListResponse> listed;
    std::optional<std::string> chosen;
  } cases[] = {
      {"sent", {box("Sent Items"), box("Sent", {"\\HasNoChildren", "\\Sent"})}, "Sent"},
      {"sent", {box("Unsent"), box("Sent Messages")}, "Unsent"},
      {"sent", {box("&XfJT0ZAB-")}, std::nullopt},  // modified UTF-7 is not decoded
      {"sent", {box("INBOX"), box("已发送")}, "已发送"},
      {"sent", {box("Outbox", {"\\sent"})}, std::nullopt},
      {"sent", {box("Outbox", {"\\SentItems"})}, "Outbox"},
      {"sent", {box("SENT MAIL"), box("sent")}, "SENT MAIL"},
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
    EXPECT_EQ(choose_folder(c.role, c.listed), c.chosen) << c.role << " " << c.listed[0].name;
  }
}

}  // namespace
}  // namespace tolvard
