// Logging in and finding folders on Dovecot and Cyrus.
#include <gtest/gtest.h>

#include "folder_role.hpp"
#include "imap/imap_session.hpp"
#include "imap_lab_fixture.hpp"

namespace tolvard {
namespace {

class SessionTest : public ImapLab {};

constexpr const char* kLoginFailed = "登录失败，请检查授权码是否正确、是否已开启 IMAP 服务：";

TEST_P(SessionTest, LoginWithPlainAndSpecialPasswords) {
  const std::pair<AccountConfig, std::string> logins[] = {
      {new_account(), "secret"}, {account_for(kSpecialUser), kSpecialPassword}};
  for (const auto& [a, password] : logins) {
    auto s = connect_imap(a, password);
    ASSERT_TRUE(s) << s.error();
    EXPECT_TRUE(has_capability(*s, "IDLE"));
    s->logout();
  }
}

TEST_P(SessionTest, LoginFailures) {
  AccountConfig a = new_account();
  auto wrong = connect_imap(a, "wrong");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), std::string(kLoginFailed) + (is_cyrus() ? "No Response: Login failed: authentication failure"
                                                                   : "No Response: Authentication failed."));

  auto broken = connect_imap(a, "line\nbreak");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), std::string(kLoginFailed) + "Invalid character in input: \n");

  AccountConfig nowhere = a;
  nowhere.imap_host = "127.0.0.1";
  nowhere.imap_port = static_cast<std::uint16_t>(lab::free_local_port());
  auto refused = connect_imap(nowhere, "secret");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "无法连接 IMAP 服务器 127.0.0.1：Connection refused (os error 111)");
}

TEST_P(SessionTest, EveryFolderRoleResolves) {
  AccountConfig a = new_account();
  auto s = connect_imap(a, "secret");
  ASSERT_TRUE(s) << s.error();
  const std::pair<const char*, const char*> roles[] = {
      {"inbox", "INBOX"}, {"sent", "Sent"}, {"drafts", "Drafts"}, {"junk", "Junk"}, {"trash", "Trash"}};
  for (auto [role, mailbox] : roles) {
    auto r = resolve_folder(*s, role);
    ASSERT_TRUE(r) << role << ": " << r.error();
    EXPECT_EQ(*r, mailbox);
  }
  for (const char* not_a_role : {"Inbox", "INBOX", "starred", ""}) {
    EXPECT_EQ(resolve_folder(*s, not_a_role).error(), std::string("未知文件夹：") + not_a_role);
  }
  EXPECT_TRUE(has_capability(*s, "MOVE"));
  EXPECT_TRUE(has_capability(*s, "UIDPLUS"));
  EXPECT_FALSE(has_capability(*s, "move"));
  s->logout();
}

TEST_P(SessionTest, SelectOfMissingMailboxIsTheServersNo) {
  AccountConfig a = new_account();
  auto s = connect_imap(a, "secret");
  ASSERT_TRUE(s);
  auto r = s->select("Nope");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with(is_cyrus() ? "No Response: Mailbox does not exist"
                                               : "No Response: Mailbox doesn't exist: Nope"))
      << r.error();
}

TOLVARD_ON_EVERY_IMAP_SERVER(SessionTest);

}  // namespace
}  // namespace tolvard
