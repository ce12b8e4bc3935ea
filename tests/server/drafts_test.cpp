// Saving and discarding drafts against Dovecot and Cyrus, with the copies counted on
// the server.
#include <gtest/gtest.h>

#include "builder/strict_base64.hpp"
#include "drafts.hpp"
#include "imap_lab_fixture.hpp"

namespace tolvard {
namespace {

// Looks at and plants drafts straight on the server, so the tests judge what is really stored and
// not only what the client's calls return.
class DraftsTest : public ImapLab {
 protected:
  std::vector<lab::StoredMessage> drafts(const AccountConfig& a) {
    return server().messages(a.address, "Drafts");
  }
  // `message_id` comes with its angle brackets. A stored message counts as a copy of a draft only
  // through this header, so it must have the form that draft_message_id gives.
  static std::string stored_draft(const std::string& message_id, const std::string& subject) {
    return "From: a@tolvard.test\r\nSubject: " + subject + "\r\nMessage-ID: " + message_id +
           "\r\n\r\nold copy\r\n";
  }
};

// With `to` left empty the draft has no recipient yet, which saving must accept.
OutMail draft(const std::string& subject, const std::string& to = "") {
  OutMail m;
  m.to = to;
  m.subject = subject;
  m.text = "正文 " + subject;
  return m;
}

// The id goes in unchanged, even when empty. The tests below write these Message-IDs out by hand,
// so a change of form must reach them too.
TEST(DraftMessageId, Form) {
  EXPECT_EQ(draft_message_id("abc-1"), "<draft-abc-1@tolvard-mail.local>");
  EXPECT_EQ(draft_message_id(""), "<draft-@tolvard-mail.local>");
}

TEST_P(DraftsTest, SaveResaveAndDiscard) {
  AccountConfig a = new_account();
  // A recipient of blanks only counts as none: the save succeeds and the stored copy carries the
  // account's own address in To.
  ASSERT_TRUE(save_draft_blocking(a, "secret", "d1", draft("first", "  \t ")));
  auto once = drafts(a);
  ASSERT_EQ(once.size(), 1u);
  EXPECT_EQ(once[0].flags, "DS");
  EXPECT_NE(once[0].content.find("Message-ID: <draft-d1@tolvard-mail.local>"), std::string::npos);
  EXPECT_NE(once[0].content.find("To: " + a.address), std::string::npos) << once[0].content;

  OutMail second = draft("second", "friend@tolvard.test");
  second.bcc = "hidden@tolvard.test";
  ASSERT_TRUE(save_draft_blocking(a, "secret", "d1", second));
  // Three saves under two ids leave two messages: the second d1 replaces the first, while d2
  // stands beside it.
  ASSERT_TRUE(save_draft_blocking(a, "secret", "d2", draft("other")));
  auto now = drafts(a);
  ASSERT_EQ(now.size(), 2u);
  // The order of the listing is not relied on; the d1 copy is picked by its Message-ID.
  const std::string& resaved = now[0].content.find("draft-d1@") != std::string::npos ? now[0].content : now[1].content;
  EXPECT_NE(resaved.find("Subject: second"), std::string::npos);
  EXPECT_NE(resaved.find("To: friend@tolvard.test"), std::string::npos);
  EXPECT_NE(resaved.find("Bcc: hidden@tolvard.test"), std::string::npos) << resaved;

  ASSERT_TRUE(discard_draft_blocking(a, "secret", "d1"));
  auto left = drafts(a);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].content.find("draft-d2@"), std::string::npos);
  // Never saved: nothing to do, no error.
  EXPECT_TRUE(discard_draft_blocking(a, "secret", "never"));
  EXPECT_EQ(drafts(a).size(), 1u);
}

// Continuing a draft reads back what its MailItem lacks: the blind copies
// and the attachments, byte for byte, ready to be saved or sent again.
TEST_P(DraftsTest, OpenDraftGivesBccAndAttachmentBytes) {
  AccountConfig a = new_account();
  OutMail out = draft("with files", "friend@tolvard.test");
  out.bcc = "Hidden <hidden@tolvard.test>; other@tolvard.test";
  // Neither value is valid UTF-8, so any text conversion on the way would show. `raw` needs its
  // explicit length because its second byte is NUL, where a plain literal would end.
  const std::string gbk = "\xb1\xa8\xbc\xdb,1\r\n", raw("\xff\x00\x80\x81\x82\x83", 6);
  out.attachments = {{"报价单.csv", encode_base64(gbk)}, {"raw.bin", encode_base64(raw)}};
  ASSERT_TRUE(save_draft_blocking(a, "secret", "d1", out));
  // The number picks the message: 1 is the first in this new account's Drafts, 2 the one put there
  // below, and 99 does not exist.
  auto opened = open_draft_blocking(a, "secret", "drafts", 1);
  ASSERT_TRUE(opened) << opened.error();
  // Only the bare addresses come back: the display name is dropped and the semicolon becomes a
  // comma.
  EXPECT_EQ(opened->bcc, "hidden@tolvard.test, other@tolvard.test");
  ASSERT_EQ(opened->attachments.size(), 2u);
  EXPECT_EQ(opened->attachments[0].name, "报价单.csv");
  EXPECT_EQ(opened->attachments[0].bytes, gbk);
  EXPECT_EQ(opened->attachments[1].name, "raw.bin");
  EXPECT_EQ(opened->attachments[1].bytes, raw);

  server().put_message(a.address, "Drafts", stored_draft("<draft-d2@tolvard-mail.local>", "plain"), "DS");
  auto plain = open_draft_blocking(a, "secret", "drafts", 2);
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->bcc, "");
  EXPECT_TRUE(plain->attachments.empty());
  EXPECT_EQ(open_draft_blocking(a, "secret", "drafts", 99).error(), "邮件已不存在");
}

// Three old d7 copies and one unrelated message make four; the save adds one and removes three,
// which leaves two.
TEST_P(DraftsTest, EveryOldCopyGoesAndOtherDeletedMessagesStay) {
  AccountConfig a = new_account();
  for (int i = 0; i < 3; ++i) {
    server().put_message(a.address, "Drafts", stored_draft("<draft-d7@tolvard-mail.local>", "old"), "DS");
  }
  server().put_message(a.address, "Drafts", stored_draft("<other@tolvard.test>", "flagged"), "T");
  ASSERT_TRUE(save_draft_blocking(a, "secret", "d7", draft("new")));
  auto left = drafts(a);
  ASSERT_EQ(left.size(), 2u);
  int new_copies = 0, others = 0;
  for (const auto& m : left) {
    new_copies += m.content.find("Subject: new") != std::string::npos;
    others += m.content.find("Subject: flagged") != std::string::npos;
  }
  EXPECT_EQ(new_copies, 1);
  EXPECT_EQ(others, 1);  // UID EXPUNGE touches only the draft's copies
}

// The id is a"b\c once C++ has read the literal. In an IMAP quoted string both special characters
// need a backslash, or the search would not find the planted copy.
TEST_P(DraftsTest, DraftIdsThatNeedQuoting) {
  AccountConfig a = new_account();
  server().put_message(a.address, "Drafts", stored_draft("<draft-a\"b\\c@tolvard-mail.local>", "q"), "DS");
  ASSERT_TRUE(discard_draft_blocking(a, "secret", "a\"b\\c"));
  EXPECT_TRUE(drafts(a).empty());
  // A quoted string cannot hold a line break, so this id must end in an error.
  EXPECT_EQ(discard_draft_blocking(a, "secret", "line\nbreak").error(),
            "查找草稿失败：Invalid character in input: \n");
}

TEST_P(DraftsTest, BuildErrorsComeBeforeAnyConnection) {
  AccountConfig a = new_account();
  // The wrong password would fail the login: the builder's text shows that
  // no connection was tried.
  auto r = save_draft_blocking(a, "wrong", "d1", draft("x", ","));
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().starts_with("登录失败")) << r.error();
  EXPECT_TRUE(drafts(a).empty());
}

// GoogleTest runs TEST_P bodies only for an instantiated suite; DraftMessageId is a plain TEST and
// does not depend on this.
TOLVARD_ON_EVERY_IMAP_SERVER(DraftsTest);

}  // namespace
}  // namespace tolvard
