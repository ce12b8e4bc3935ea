// The page against the real core: the headless host beside Dovecot, Postfix
// and a throw-away keyring, driven by the browser run of e2e/realCore.e2e.ts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "builder/strict_base64.hpp"
#include "core_lab.hpp"
#include "json/json_writer.hpp"
#include "mime/attachment_contents.hpp"
#include "mime/mail_item_from_fetch.hpp"

namespace tolvard::core_test {
namespace {

const char* kHtmlMessage =
    "From: Bob <bob@tolvard.test>\r\nTo: alice@tolvard.test\r\nSubject: 季度报告\r\n"
    "Date: Mon, 1 Dec 2025 10:00:00 +0800\r\nMessage-ID: <report@tolvard.test>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=utf-8\r\n\r\n"
    "<p id=\"greeting\">你好，请查收本季度报告。</p>"
    "<img src=\"http://127.0.0.1:9/tracker.png\" width=\"1\" height=\"1\">\r\n";

// A GBK CSV and bytes that are no text in any charset: what the user saves
// or passes on must be these bytes, not a conversion of them.
const std::string kGbkCsv = "\xb1\xa8\xbc\xdb\xb5\xa5,\xbc\xdb\xb8\xf1\r\n";
const std::string kRawBytes("\xff\x00\x80\x81\x82\x83", 6);

std::string with_attachments(const std::string& head, const std::string& csv_type, const std::string& raw_name,
                             const std::string& raw_type) {
  return head +
         "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
         "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n请看附件\r\n"
         "--b\r\nContent-Type: " + csv_type + "\r\n"
         "Content-Disposition: attachment; filename*=utf-8''%E6%8A%A5%E4%BB%B7%E5%8D%95.csv\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" + encode_base64(kGbkCsv) + "\r\n"
         "--b\r\nContent-Type: " + raw_type + "\r\nContent-Disposition: attachment; filename=\"" + raw_name + "\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" + encode_base64(kRawBytes) + "\r\n--b--\r\n";
}

// The delivered message with this subject; its attachments' bytes.
std::vector<std::string> attachment_bytes(const MailLab& lab, const std::string& user, const std::string& subject) {
  for (const auto& m : lab.dovecot->messages(user, "INBOX")) {
    auto item = mail_item_from_fetch(FetchedMessage{1, 1, {}, m.content}, "inbox");
    if (!item || item->subject != subject) continue;
    EXPECT_EQ(m.content.find("\nBcc:"), std::string::npos) << m.content;
    std::vector<std::string> bytes;
    for (auto& a : attachment_contents(m.content, "附件").value_or(std::vector<AttachmentContent>{}))
      bytes.push_back(a.bytes);
    return bytes;
  }
  ADD_FAILURE() << subject << " did not reach " << user;
  return {};
}

TEST(PageWithRealCore, AddReadReplyAndSeeItSent) {
  MailLab lab;
  lab.dovecot->put_message(alice, "INBOX", kHtmlMessage);
  lab.dovecot->put_message(
      alice, "INBOX",
      with_attachments("From: Carol <carol@tolvard.test>\r\nTo: alice@tolvard.test\r\nSubject: 原样附件\r\n",
                       "text/csv; charset=gbk", "raw.txt", "text/plain; charset=utf-8"));
  lab.dovecot->put_message(
      alice, "Drafts",
      with_attachments("From: alice@tolvard.test\r\nTo: bob@tolvard.test\r\nBcc: carol@tolvard.test\r\n"
                       "Subject: 带附件的草稿\r\nMessage-ID: <draft-seed1@tolvard-mail.local>\r\n",
                       "application/octet-stream", "raw.bin", "application/octet-stream"),
      "DS");
  const std::filesystem::path downloads = std::filesystem::path(std::getenv("HOME")) / "Downloads";
  std::filesystem::create_directories(downloads);
  HeadlessProcess host;

  std::string account = "{\"address\":\"alice@tolvard.test\",\"password\":";
  write_json_string(account, alice_password);
  account += ",\"imapHost\":\"localhost\",\"imapPort\":" + std::to_string(lab.dovecot->imaps_port()) +
             ",\"smtpHost\":\"localhost\",\"smtpPort\":" + std::to_string(lab.postfix->submission_port()) + "}";
  setenv("TOLVARD_HOST_URL", ("http://127.0.0.1:" + std::to_string(host.port()) + "/?secret=" + host.secret()).c_str(), 1);
  setenv("TOLVARD_LAB_ACCOUNT", account.c_str(), 1);
  setenv("TOLVARD_UI_ARTEFACTS", TOLVARD_UI_ARTEFACTS, 1);
  setenv("npm_config_update_notifier", "false", 1);
  std::string command = std::string("cd '") + TOLVARD_UI_DIR + "' && '" + TOLVARD_NPM +
                        "' exec -- vitest run --config vitest.e2e.config.ts e2e/realCore.e2e.ts";
  int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << "the browser run failed; host log:\n" << host.log();

  // The reply went out through Postfix to Bob, and its copy is in Sent.
  auto sent = lab.dovecot->messages(alice, "Sent");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_NE(sent[0].content.find("In-Reply-To: <report@tolvard.test>"), std::string::npos) << sent[0].content;
  EXPECT_TRUE(lab.postfix->wait_until_delivered());
  EXPECT_EQ(lab.dovecot->messages(bob, "INBOX").size(), 3u);

  // The continued draft went to Bob and to its Bcc with both files, and the
  // stored draft is gone.
  const std::vector<std::string> files = {kGbkCsv, kRawBytes};
  EXPECT_EQ(attachment_bytes(lab, bob, "带附件的草稿"), files);
  EXPECT_EQ(attachment_bytes(lab, "carol@tolvard.test", "带附件的草稿"), files);
  EXPECT_TRUE(lab.dovecot->messages(alice, "Drafts").empty());
  // The downloads and the forward carry the attachments' own bytes.
  EXPECT_EQ(lab::read_file(downloads / "报价单.csv"), kGbkCsv);
  EXPECT_EQ(lab::read_file(downloads / "raw.txt"), kRawBytes);
  EXPECT_EQ(attachment_bytes(lab, bob, "Fwd: 原样附件"), files);
}

}  // namespace
}  // namespace tolvard::core_test
