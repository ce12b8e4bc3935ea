// Logging in and finding folders on Dovecot and Cyrus.
#include <gtest/gtest.h>

#include "folder_fetch.hpp"
#include "folder_role.hpp"
#include "message_ops.hpp"
#include "imap/imap_session.hpp"
#include "imap_lab_fixture.hpp"
#include "temp_dir.hpp"

namespace tolvard {
namespace {

// Opens real sessions with connect_imap, then asks them for capabilities, folder roles and
// mailboxes. The later suite needs Cyrus and lays out archive folders and namespaces that could
// mislead resolve_folder, then checks that deletes and fetches reach the right mailbox too. Most
// tests take a fresh login from the fixture, so mailboxes start empty and their uids at 1. The
// trusted CA is a setting of the whole process, so a test that changes it has to set it back.
class SessionTest : public ImapLab {};

constexpr const char* kLoginFailed = "登录失败，请检查授权码是否正确、是否已开启 IMAP 服务：";

TEST_P(SessionTest, LoginWithPlainAndSpecialPasswords) {
  // The second password holds a quote, a backslash, non-ASCII text and a {3} that looks like a
  // literal's length, so the login works only if it arrives byte for byte.
  const std::pair<AccountConfig, std::string> logins[] = {
      {new_account(), "secret"}, {account_for(kSpecialUser), kSpecialPassword}};
  for (const auto& [a, password] : logins) {
    auto s = connect_imap(a, password);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(has_capability(*s, "IDLE"), true);
    s->logout();
  }
}

TEST_P(SessionTest, LoginFailures) {
  AccountConfig a = new_account();
  auto wrong = connect_imap(a, "wrong");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), std::string(kLoginFailed) + (is_cyrus() ? "No Response: Login failed: authentication failure"
                                                                   : "No Response: Authentication failed."));

  // The text after the prefix is that of quote_string, not a server reply: such a password is
  // refused before it can form a command.
  auto broken = connect_imap(a, "line\nbreak");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), std::string(kLoginFailed) + "Invalid character in input: \n");

  AccountConfig nowhere = a;
  nowhere.imap_host = "127.0.0.1";
  // With no listener on the port the connection itself fails, so the error has its own text
  // without the login prefix. 111 is the Linux number for a refused connection.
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
  // Role keys match exactly and in lower case. "INBOX" is a mailbox name, not a role, and an
  // unknown key comes back unchanged in the error.
  for (const char* not_a_role : {"Inbox", "INBOX", "starred", ""}) {
    EXPECT_EQ(resolve_folder(*s, not_a_role).error(), std::string("未知文件夹：") + not_a_role);
  }
  // The last name repeats the first in lower case, because has_capability must ignore case.
  for (const char* name : {"MOVE", "UIDPLUS", "move"}) EXPECT_EQ(has_capability(*s, name), true) << name;
  s->logout();
}

// The CA bundle is parsed once, not on every connection: a session opened
// after the bundle file was emptied still trusts the lab CA.
TEST_P(SessionTest, TrustStoreIsReadOncePerProcess) {
  AccountConfig a = new_account();
  lab::TempDir dir;
  const auto bundle = dir / "bundle.pem";
  // The test empties a copy, so the lab's own bundle stays whole for the tests that follow.
  lab::write_file(bundle, lab::read_file(ca().bundle()));
  ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
  auto first = connect_imap(a, "secret");
  lab::write_file(bundle, "");
  auto second = connect_imap(a, "secret");
  // This comes before the assertions, since a failed ASSERT leaves the test at once and the
  // process would go on pointing at the emptied bundle.
  ca().trust_in_this_process();
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  first->logout();
  second->logout();
}

TEST_P(SessionTest, SelectOfMissingMailboxIsTheServersNo) {
  AccountConfig a = new_account();
  auto s = connect_imap(a, "secret");
  ASSERT_TRUE(s);
  auto r = s->select("Nope");
  ASSERT_FALSE(r);
  // Only the start is compared, because the server may add more text after it.
  EXPECT_TRUE(r.error().starts_with(is_cyrus() ? "No Response: Mailbox does not exist"
                                               : "No Response: Mailbox doesn't exist: Nope"))
      << r.error();
}

TOLVARD_ON_EVERY_IMAP_SERVER(SessionTest);

// Cyrus lists alphabetically, in lower case, and the attributes only when
// asked: archive folders whose names hold "Sent" and "Trash" come first.
class CyrusArchiveTest : public ImapLab {};

TEST_P(CyrusArchiveTest, ArchiveFoldersAreNotTheSentAndTrashFolders) {
  AccountConfig a = new_account();
  for (const char* gone : {"Drafts", "Junk"}) cyrus().delete_mailbox(a.address, gone);
  for (const char* archive : {"Archive/Sent 2019", "Archive/Trash 2019"}) cyrus().create_mailbox(a.address, archive);
  server().put_message(a.address, "Archive/Trash 2019", text_message("archived"));
  server().put_message(a.address, "INBOX", text_message("unwanted"));

  auto s = connect_imap(a, "secret");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(resolve_folder(*s, "sent"), "Sent");
  EXPECT_EQ(resolve_folder(*s, "trash"), "Trash");
  s->logout();

  // The message in INBOX is the first of a new mailbox, so its uid is 1. The delete has to resolve
  // "trash" by itself to know where to move it.
  ASSERT_TRUE(delete_mail_blocking(a, "secret", "inbox", 1));
  auto trash = fetch_folder_blocking(a, "secret", "trash", std::nullopt);
  ASSERT_TRUE(trash) << trash.error();
  ASSERT_EQ(trash->size(), 1u);
  EXPECT_EQ((*trash)[0].subject, "unwanted");
  // A delete in the trash view removes the trash's message, not the archive's.
  ASSERT_TRUE(delete_mail_blocking(a, "secret", "trash", (*trash)[0].uid));
  // The trashed and the archived message are each the first in their mailbox, so the uid alone
  // would not tell them apart: a delete in the wrong folder would empty the archive instead.
  EXPECT_TRUE(server().messages(a.address, "Trash").empty());
  ASSERT_EQ(server().messages(a.address, "Archive/Trash 2019").size(), 1u);
}

// Without special-use, on a server whose personal mailboxes live below
// "INBOX.": the whole names below the namespace decide.
TEST_P(CyrusArchiveTest, WholeNamesBelowThePersonalNamespace) {
  const std::string user = "inbox-style@tolvard.test";
  // This server belongs to the test alone and stops with it. Its user is not one of the fixture's
  // logins.
  lab::CyrusLab inbox_style(ca(), {{user, "secret"}}, {.alt_namespace = false, .special_use = false});
  for (const char* archive : {"INBOX.Archive.Sent 2019", "INBOX.Archive.Trash 2019"}) {
    inbox_style.create_mailbox(user, archive);
  }
  AccountConfig a = account_for(user);
  // account_for fills in the port of the shared Cyrus, so it must be replaced before connecting.
  a.imap_port = inbox_style.imaps_port();
  auto s = connect_imap(a, "secret");
  ASSERT_TRUE(s) << s.error();
  // Shows that no special-use attributes are on offer, so the two lookups below can rest on names
  // only.
  EXPECT_EQ(has_capability(*s, "SPECIAL-USE"), false);
  EXPECT_EQ(resolve_folder(*s, "sent"), "INBOX.Sent");
  EXPECT_EQ(resolve_folder(*s, "trash"), "INBOX.Trash");
  s->logout();
}

// Cyrus only: cyrus() dereferences a pointer that the fixture fills just for that parameter.
INSTANTIATE_TEST_SUITE_P(, CyrusArchiveTest, ::testing::Values(ImapServer::cyrus), imap_server_name);

}  // namespace
}  // namespace tolvard
