// Flags, delete and attachment download against Dovecot and Cyrus.
#include <gtest/gtest.h>

#include "imap_lab_fixture.hpp"
#include "message_ops.hpp"

namespace tolvard {
namespace {

// Changes or downloads messages through the client functions, then reads the mailboxes back
// through the lab server to see what was really stored. The client calls take a role key such as
// "inbox" and a uid, while the lab server takes the mailbox name and lists messages from index 0.
// Each test uses a new account, so the messages it puts get the uids 1, 2 and so on in that order,
// and the fixed uids in the calls depend on it.
class MessageOpsTest : public ImapLab {
 protected:
  // A missing message gives a text that equals no flag string, so the comparison fails readably
  // instead of reading past the end.
  std::string flags_of(const AccountConfig& a, const std::string& mailbox, std::size_t i) {
    auto stored = server().messages(a.address, mailbox);
    return i < stored.size() ? stored[i].flags : "<missing>";
  }
};

// The first text part is the body and is not counted, so data.bin is attachment 0 and raw.txt is
// attachment 5. The parts differ in how they are named: by filename, by an encoded filename that
// wins over name, by name alone, or not at all.
const std::string kAttachments =
    "From: Sender <sender@tolvard.test>\r\n"
    "To: someone@tolvard.test\r\n"
    "Subject: attachments\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "see attached\r\n"
    "--b1\r\n"
    "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
    "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAECA/8=\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=utf-8; name=\"notes.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"=?UTF-8?B?56yU6K6w?=.txt\"\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "caf=C3=A9\r\n"
    "--b1\r\n"
    "Content-Type: message/rfc822\r\n"
    "Content-Disposition: attachment\r\n"
    "\r\n"
    "Subject: inner\r\n"
    "\r\n"
    "inner body\r\n"
    "--b1\r\n"
    "Content-Type: application/pdf\r\n"
    "Content-Disposition: attachment\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERg==\r\n"
    "--b1\r\n"
    "Content-Type: text/html; charset=gb2312; name=\"page.html\"\r\n"
    "Content-Disposition: attachment\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "PHA+xOO6wzwvcD4=\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=utf-8; name=\"raw.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"raw.txt\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "/wCAgYKD\r\n"
    "--b1--\r\n";

TEST_P(MessageOpsTest, FlagsBothWays) {
  AccountConfig a = new_account();
  server().put_message(a.address, "INBOX", text_message("m1"));
  ASSERT_TRUE(set_flag_blocking(a, "secret", "inbox", "seen", 1, true));
  EXPECT_EQ(flags_of(a, "INBOX", 0), "S");
  ASSERT_TRUE(set_flag_blocking(a, "secret", "inbox", "flagged", 1, true));
  // The letters stand for the flags, S for seen and F for flagged, and are compared in
  // alphabetical order. Setting one must leave the other alone.
  EXPECT_EQ(flags_of(a, "INBOX", 0), "FS");
  ASSERT_TRUE(set_flag_blocking(a, "secret", "inbox", "seen", 1, false));
  EXPECT_EQ(flags_of(a, "INBOX", 0), "F");
  ASSERT_TRUE(set_flag_blocking(a, "secret", "inbox", "flagged", 1, false));
  EXPECT_EQ(flags_of(a, "INBOX", 0), "");
  // A message that is gone: the server answers OK without data.
  EXPECT_TRUE(set_flag_blocking(a, "secret", "inbox", "seen", 77, true));

  // Only the exact keys "seen" and "flagged" are accepted. Deleting is not offered as a flag, and
  // a wrong folder key is reported with its own error.
  EXPECT_EQ(set_flag_blocking(a, "secret", "inbox", "deleted", 1, true).error(), "不支持的标记：deleted");
  EXPECT_EQ(set_flag_blocking(a, "secret", "inbox", "Seen", 1, true).error(), "不支持的标记：Seen");
  EXPECT_EQ(set_flag_blocking(a, "secret", "Inbox", "seen", 1, true).error(), "未知文件夹：Inbox");
}

TEST_P(MessageOpsTest, DeleteMovesToTrashAndLeavesOtherDeletedMessages) {
  AccountConfig a = new_account();
  // The T marks this message as deleted already, though it is not yet expunged. A plain EXPUNGE
  // after deleting uid 2 would take it away as well, so the delete must be limited to its own uid.
  server().put_message(a.address, "INBOX", text_message("keep-me"), "T");
  server().put_message(a.address, "INBOX", text_message("bin-me"));
  auto r = delete_mail_blocking(a, "secret", "inbox", 2);
  ASSERT_TRUE(r) << r.error();
  auto inbox = server().messages(a.address, "INBOX");
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_NE(inbox[0].content.find("keep-me"), std::string::npos);
  auto trash = server().messages(a.address, "Trash");
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_NE(trash[0].content.find("bin-me"), std::string::npos);
}

TEST_P(MessageOpsTest, DeleteInTrashIsForGood) {
  AccountConfig a = new_account();
  server().put_message(a.address, "Trash", text_message("t1"));
  server().put_message(a.address, "Trash", text_message("t2"));
  // The message is already in the trash, so it is removed rather than moved there again. Only t2
  // may remain.
  auto r = delete_mail_blocking(a, "secret", "trash", 1);
  ASSERT_TRUE(r) << r.error();
  auto trash = server().messages(a.address, "Trash");
  ASSERT_EQ(trash.size(), 1u);
  EXPECT_NE(trash[0].content.find("Subject: t2"), std::string::npos);
}

TEST_P(MessageOpsTest, DownloadEachAttachmentKind) {
  AccountConfig a = new_account();
  server().put_message(a.address, "INBOX", kAttachments);
  // The position in this table is the attachment index passed to the download, so the rows must
  // keep the order of the parts in kAttachments. The binary rows give their length because they
  // contain a zero byte, which would otherwise end the string: "AAECA/8=" decodes to 5 bytes, the
  // second of them 1. The two parts without a name both get the default one.
  const struct {
    const char* name;
    std::string bytes;
  } want[] = {
      {"data.bin", std::string("\x00\x01\x02\x03\xff", 5)},
      {"笔记.txt", "café"},
      {"附件", "Subject: inner\r\n\r\ninner body"},
      {"附件", "%PDF"},
      // Text parts are saved as sent: GB2312 stays GB2312, and bytes that
      // are no text in their charset stay as they are.
      {"page.html", "<p>\xc4\xe3\xba\xc3</p>"},
      {"raw.txt", std::string("\xff\x00\x80\x81\x82\x83", 6)},
  };
  for (std::size_t i = 0; i < std::size(want); ++i) {
    auto r = download_attachment_blocking(a, "secret", "inbox", 1, i);
    ASSERT_TRUE(r) << i << ": " << r.error();
    EXPECT_EQ(r->name, want[i].name) << i;
    EXPECT_EQ(r->bytes, want[i].bytes) << i;
  }
  // The six attachments have the indexes 0 to 5, so 7 is past the end. A missing attachment and a
  // missing message give different errors.
  EXPECT_EQ(download_attachment_blocking(a, "secret", "inbox", 1, 7).error(), "附件不存在");
  EXPECT_EQ(download_attachment_blocking(a, "secret", "inbox", 9, 0).error(), "邮件已不存在");
  // The download is a PEEK: the message stays unread.
  EXPECT_EQ(flags_of(a, "INBOX", 0), "");
}

// The expectations above have no branch for the server, so both must give the same flags, bytes
// and error texts.
TOLVARD_ON_EVERY_IMAP_SERVER(MessageOpsTest);

}  // namespace
}  // namespace tolvard
