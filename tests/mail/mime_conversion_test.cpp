// Fixture messages through the whole conversion to MailItem.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mime/mail_item_from_fetch.hpp"

using namespace tolvard;

namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(MIME_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

MailItem convert(const std::string& raw, std::vector<std::string> flags = {}) {
  FetchedMessage fetch{7, 42, std::move(flags), raw};
  auto item = mail_item_from_fetch(fetch, "inbox");
  EXPECT_TRUE(item.has_value());
  return item.value_or(MailItem{});
}

}  // namespace

TEST(MailItemFromFetch, PlainTextMessage) {
  const MailItem item = convert(fixture("plain.eml"));
  EXPECT_EQ(item.account, "");
  EXPECT_EQ(item.uid, 42u);
  EXPECT_EQ(item.folder, "inbox");
  EXPECT_EQ(item.from_name, "张三");
  EXPECT_EQ(item.from_address, "zhang@example.cn");
  EXPECT_EQ(item.to, "a@example.com, b@example.com");
  EXPECT_EQ(item.cc, "c1@example.com, c2@example.com");
  EXPECT_EQ(item.subject, "Plain hello");
  EXPECT_EQ(item.message_id, "abc.123@example.cn");
  EXPECT_EQ(item.date, "2026-12-01T08:05:09+08:00");
  EXPECT_EQ(item.body, "a<b\r\nc");
  EXPECT_EQ(item.html, "<html><body>a&lt;b<br/>c</body></html>");
  EXPECT_EQ(item.preview, "a<b c");
  EXPECT_TRUE(item.unread);
  EXPECT_FALSE(item.starred);
  EXPECT_TRUE(item.attachments.empty());
}

TEST(MailItemFromFetch, HtmlOnlyMessage) {
  const MailItem item = convert(fixture("html_only.eml"));
  EXPECT_EQ(item.subject, "你好");
  EXPECT_EQ(item.from_name, "web@example.com");
  EXPECT_EQ(item.body, "Hi\nthere & you\n");
  EXPECT_EQ(item.html, "<p>Hi</p><p>there &amp; <b>you</b></p>");
  EXPECT_EQ(item.date, "");
}

TEST(MailItemFromFetch, GbkSubjectSplitAcrossPaddedWords) {
  const MailItem item = convert(fixture("gbk.eml"));
  EXPECT_EQ(item.subject, "关于朱镕基的报告——第二部分：详细内容与附录说明");
  EXPECT_EQ(item.from_name, "李四");
  EXPECT_EQ(item.body, "你好，世界。镕字测试。\n第二行");
  EXPECT_EQ(item.date, "2026-12-02T23:59:00Z");
}

TEST(MailItemFromFetch, MixedWithAttachments) {
  const MailItem item = convert(fixture("mixed_rfc2231.eml"), {"\\Seen", "\\Flagged"});
  EXPECT_EQ(item.from_name, "Second");
  EXPECT_EQ(item.to, "");
  EXPECT_EQ(item.subject, "café report");
  EXPECT_EQ(item.message_id, "two@x");
  EXPECT_EQ(item.body, "plain version");
  EXPECT_EQ(item.html, "<p>html version</p>");
  EXPECT_FALSE(item.unread);
  EXPECT_TRUE(item.starred);
  ASSERT_EQ(item.attachments.size(), 4u);
  EXPECT_EQ(item.attachments[0], (AttachmentItem{"年度报告.pdf", 6}));
  EXPECT_EQ(item.attachments[1], (AttachmentItem{"未命名附件", 3}));
  EXPECT_EQ(item.attachments[2].name, "未命名附件");
  EXPECT_EQ(item.attachments[2].size, std::string("From: inner@example.org\nSubject: inner\n\ninner body").size());
  EXPECT_EQ(item.attachments[3], (AttachmentItem{"中文.txt", 1}));
}
