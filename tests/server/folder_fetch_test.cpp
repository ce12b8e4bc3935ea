// fetch_folder_blocking against Dovecot and Cyrus: ranges, order, flags, folders.
#include <gtest/gtest.h>

#include "folder_fetch.hpp"
#include "imap_lab_fixture.hpp"

namespace tolvard {
namespace {

class FolderFetchTest : public ImapLab {
 protected:
  void put_numbered(const AccountConfig& a, const std::string& mailbox, int count) {
    for (int i = 1; i <= count; ++i) server().put_message(a.address, mailbox, text_message("m" + std::to_string(i)));
  }
  static std::vector<std::uint32_t> uids(const std::vector<MailItem>& items) {
    std::vector<std::uint32_t> out;
    for (const auto& m : items) out.push_back(m.uid);
    return out;
  }
};

TEST(NewestSequenceSet, Ranges) {
  struct Case {
    std::uint32_t count, limit;
    const char* set;
  } cases[] = {{5, 100, "1:5"}, {250, 100, "151:250"}, {100, 100, "1:100"},
               {7, 0, "8:7"},   {1, 1, "1:1"},        {101, 100, "2:101"}};
  for (const auto& c : cases) EXPECT_EQ(newest_sequence_set(c.count, c.limit), c.set);
}

TEST(SortByUid, DescendingAndStable) {
  std::vector<MailItem> items(4);
  items[0].uid = 3, items[0].subject = "first 3";
  items[1].uid = 9;
  items[2].uid = 3, items[2].subject = "second 3";
  items[3].uid = 1;
  sort_mail_items_by_uid_desc(items);
  EXPECT_EQ(items[0].uid, 9u);
  EXPECT_EQ(items[1].subject, "first 3");
  EXPECT_EQ(items[2].subject, "second 3");
  EXPECT_EQ(items[3].uid, 1u);
}

TEST_P(FolderFetchTest, EmptyMailbox) {
  AccountConfig a = new_account();
  auto r = fetch_folder_blocking(a, "secret", "inbox", std::nullopt);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->empty());
}

TEST_P(FolderFetchTest, FiveMessagesNewestFirstWithFlagsAndWithoutMarkingSeen) {
  AccountConfig a = new_account();
  server().put_message(a.address, "INBOX", text_message("m1"));
  server().put_message(a.address, "INBOX", text_message("m2"), "S");
  server().put_message(a.address, "INBOX", text_message("m3"), "F");
  server().put_message(a.address, "INBOX", text_message("m4"), "FS");
  server().put_message(a.address, "INBOX", text_message("m5", "第五封"));
  auto r = fetch_folder_blocking(a, "secret", "inbox", 100);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(uids(*r), (std::vector<std::uint32_t>{5, 4, 3, 2, 1}));
  const struct {
    const char* subject;
    bool unread, starred;
  } want[] = {{"m5", true, false}, {"m4", false, true}, {"m3", true, true}, {"m2", false, false}, {"m1", true, false}};
  for (std::size_t i = 0; i < 5; ++i) {
    const MailItem& m = (*r)[i];
    EXPECT_EQ(m.subject, want[i].subject);
    EXPECT_EQ(m.unread, want[i].unread) << m.subject;
    EXPECT_EQ(m.starred, want[i].starred) << m.subject;
    EXPECT_EQ(m.folder, "inbox");
    EXPECT_EQ(m.account, "");
    EXPECT_EQ(m.from_address, "sender@tolvard.test");
    EXPECT_EQ(m.message_id, std::string(want[i].subject) + "@tolvard.test");
  }
  EXPECT_TRUE((*r)[0].body.starts_with("第五封"));
  for (const auto& stored : server().messages(a.address, "INBOX")) {
    EXPECT_EQ(stored.flags.find('S') != std::string::npos,
              stored.content.find("Subject: m2") != std::string::npos ||
                  stored.content.find("Subject: m4") != std::string::npos);
  }
}

TEST_P(FolderFetchTest, LimitsPickTheNewestBySequence) {
  AccountConfig a = new_account();
  put_numbered(a, "INBOX", 150);
  auto all = fetch_folder_blocking(a, "secret", "inbox", std::nullopt);
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 100u);
  EXPECT_EQ(all->front().uid, 150u);
  EXPECT_EQ(all->back().uid, 51u);
  EXPECT_EQ(all->back().subject, "m51");

  auto three = fetch_folder_blocking(a, "secret", "inbox", 3);
  ASSERT_TRUE(three) << three.error();
  EXPECT_EQ(uids(*three), (std::vector<std::uint32_t>{150, 149, 148}));

  // "151:150" is left for the server to judge: Dovecot refuses it, Cyrus
  // reads it as 150:151 (RFC 3501) and answers the one message there is.
  auto none = fetch_folder_blocking(a, "secret", "inbox", 0);
  if (is_cyrus()) {
    ASSERT_TRUE(none) << none.error();
    EXPECT_EQ(uids(*none), (std::vector<std::uint32_t>{150}));
  } else {
    ASSERT_FALSE(none);
    EXPECT_TRUE(none.error().starts_with("读取邮件失败：Bad Response: ")) << none.error();
  }
}

TEST_P(FolderFetchTest, OtherFoldersAndErrors) {
  AccountConfig a = new_account();
  put_numbered(a, "Sent", 2);
  auto sent = fetch_folder_blocking(a, "secret", "sent", std::nullopt);
  ASSERT_TRUE(sent) << sent.error();
  ASSERT_EQ(sent->size(), 2u);
  EXPECT_EQ((*sent)[0].folder, "sent");

  EXPECT_EQ(fetch_folder_blocking(a, "secret", "Sent", 10).error(), "未知文件夹：Sent");
  auto bad = fetch_folder_blocking(a, "wrong", "inbox", 10);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("登录失败")) << bad.error();
}

TOLVARD_ON_EVERY_IMAP_SERVER(FolderFetchTest);

}  // namespace
}  // namespace tolvard
