// Fixture messages through the whole conversion to MailItem.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mime/attachment_contents.hpp"
#include "mime/mail_item_from_fetch.hpp"

using namespace tolvard;

namespace {

// Runs raw messages through mail_item_from_fetch and compares the MailItem field by field; the
// messages come from fixture files or are put together inline. convert supplies the surrounding
// FetchedMessage, so most tests only choose the text and the flags. The attachment tests also give
// the same raw text to attachment_contents, because a listed size and the bytes to download have
// to agree except for text parts. Fixtures are read in binary mode to keep their line ends, and a
// file that cannot be opened gives an empty string, which yields no item and so fails in convert.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(MIME_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sends sequence number 7 and UID 42, two different numbers, so that a mix-up shows in item.uid.
// The check is an EXPECT because gtest's ASSERT macros return without a value and cannot be used
// in a function that returns one; the empty MailItem then lets the caller's comparisons fail
// instead of reading an empty optional.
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
  // The message has no HTML, so this is made from the body: the less-than sign is escaped and the
  // CRLF turns into one br tag. The preview takes the same body and turns the CRLF into a space.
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
  // Here the body is made from the HTML: each closing p gives a line feed, the b tags vanish and
  // the entity becomes a plain ampersand. item.html keeps the markup as it was sent.
  EXPECT_EQ(item.body, "Hi\nthere & you\n");
  EXPECT_EQ(item.html, "<p>Hi</p><p>there &amp; <b>you</b></p>");
  EXPECT_EQ(item.date, "");
}

TEST(MailItemFromFetch, GbkSubjectSplitAcrossPaddedWords) {
  const MailItem item = convert(fixture("gbk.eml"));
  // 镕 is not in GB2312, so the subject and the body come out right only with the wider GBK table.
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
  // An attachment without a name is listed under this fixed placeholder, while attachment_contents
  // uses the name its caller passes in.
  EXPECT_EQ(item.attachments[1], (AttachmentItem{"未命名附件", 3}));
  EXPECT_EQ(item.attachments[2].name, "未命名附件");
  // An attached message counts with its header lines and the blank line, 50 bytes here with bare
  // line feeds, and not just its inner body.
  EXPECT_EQ(item.attachments[2].size, std::string("From: inner@example.org\nSubject: inner\n\ninner body").size());
  EXPECT_EQ(item.attachments[3], (AttachmentItem{"中文.txt", 1}));
}

TEST(MailItemFromFetch, ResponsesWithoutMessageText) {
  // A response that carries flags but no text gives no item, and neither does a text that is
  // present but empty.
  EXPECT_FALSE(mail_item_from_fetch(FetchedMessage{3, 9, {"\\Seen"}, std::nullopt}, "inbox").has_value());
  EXPECT_FALSE(mail_item_from_fetch(FetchedMessage{3, 9, {}, std::string()}, "inbox").has_value());
  auto no_uid = mail_item_from_fetch(FetchedMessage{3, std::nullopt, {}, std::string("Subject: x\r\n\r\nb")}, "junk");
  ASSERT_TRUE(no_uid.has_value());
  // Without a UID the sequence number 3 takes its place.
  EXPECT_EQ(no_uid->uid, 3u);
  EXPECT_EQ(no_uid->folder, "junk");
}

TEST(MailItemFromFetch, Flags) {
  const std::string raw = "Subject: x\r\n\r\nbody";
  struct Case {
    std::vector<std::string> flags;
    bool unread, starred;
  };
  // The third row shows that flag names match whatever their case; the last shows that other flags
  // leave the message unread and unstarred.
  for (const Case& c : std::vector<Case>{{{}, true, false},
                                         {{"\\Seen", "\\Flagged"}, false, true},
                                         {{"\\seen"}, false, false},
                                         {{"\\Answered", "$Label1"}, true, false}}) {
    const MailItem item = convert(raw, c.flags);
    EXPECT_EQ(item.unread, c.unread);
    EXPECT_EQ(item.starred, c.starred);
  }
}

TEST(MailItemFromFetch, HeadersByTheLastOne) {
  struct Case {
    std::string headers;
    std::string from_name, from_address, to, subject, date;
  };
  // Rows without a usable Subject expect the placeholder （无主题）, other absent fields an empty
  // string. A repeated header counts by its last occurrence even when that one is unreadable: a
  // good Date followed by garbage gives no date, not the earlier one. From takes the first mailbox
  // it finds, also inside a group. In the split GBK row the words hold D5 C5 BF and A1; 俊 is BF
  // A1, so the bytes have to be joined before the charset is applied.
  const std::vector<Case> cases = {
      {"From: Ann <ann@x.cn>", "Ann", "ann@x.cn", "", "（无主题）", ""},
      {"From: <only@x.cn>", "only@x.cn", "only@x.cn", "", "（无主题）", ""},
      {"From: Empty:;", "", "", "", "（无主题）", ""},
      {"From: Team: , Bo <bo@x.cn>;", "Bo", "bo@x.cn", "", "（无主题）", ""},
      {"From: a@x.cn\r\nFrom: Second <b@x.cn>", "Second", "b@x.cn", "", "（无主题）", ""},
      {"From: \"=?UTF-8?B?5byg5LiJ?=\" <z@x.cn>", "张三", "z@x.cn", "", "（无主题）", ""},
      {"From: =?GBK?B?1cW/?=\r\n =?GBK?B?oQ==?= <z@x.cn>", "张俊", "z@x.cn", "", "（无主题）", ""},
      {"From: \xD5\xC5\xC8\xFD <z@x.cn>", "张三", "z@x.cn", "", "（无主题）", ""},  // raw GB bytes
      {"To: a@x.cn, Bee <b@x.cn>", "", "", "a@x.cn, b@x.cn", "（无主题）", ""},
      {"To: Pair: a@x.cn, b@x.cn;, c@x.cn", "", "", "a@x.cn, b@x.cn, c@x.cn", "（无主题）", ""},
      {"To: undisclosed-recipients:;", "", "", "", "（无主题）", ""},
      {"Subject:", "", "", "", "（无主题）", ""},
      {"Subject: first\r\nSubject: second", "", "", "", "second", ""},
      {"Subject: =?utf-8?B?5L2g5aW9?=\r\n\t=?utf-8?B?5LiW55WM?=", "", "", "", "你好世界", ""},
      {"Date: Tue, 1 Dec 2026 08:05:09 +0800\r\nDate: garbage", "", "", "", "（无主题）", ""},
      {"Date: Tue, 1 Dec 2026 08:05:09 -0000", "", "", "", "（无主题）", "2026-12-01T08:05:09Z"},
  };
  for (const Case& c : cases) {
    const MailItem item = convert(c.headers + "\r\n\r\nbody");
    EXPECT_EQ(item.from_name, c.from_name) << c.headers;
    EXPECT_EQ(item.from_address, c.from_address) << c.headers;
    EXPECT_EQ(item.to, c.to) << c.headers;
    EXPECT_EQ(item.subject, c.subject) << c.headers;
    EXPECT_EQ(item.date, c.date) << c.headers;
  }
  // A message without a usable header still converts.
  const MailItem bare = convert("\r\njust a body");
  EXPECT_EQ(bare.subject, "（无主题）");
  EXPECT_EQ(bare.body, "just a body");
  EXPECT_EQ(bare.message_id, "");
}

TEST(MailItemFromFetch, BodyListsAndAttachments) {
  // An inline image first in the text list: the body comes from the HTML list, markup stripped.
  const std::string image_first =
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: image/png\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\niVBORw==\r\n--b--\r\n";
  MailItem item = convert(image_first);
  EXPECT_EQ(item.body, "");
  EXPECT_FALSE(item.html.has_value());
  // This image is not listed, whereas the GIF beside an HTML part in the next message is.
  EXPECT_TRUE(item.attachments.empty());

  const std::string related =
      "Content-Type: multipart/related; boundary=r\r\n\r\n--r\r\nContent-Type: text/html\r\n\r\n"
      "<p>See <img src=cid:1> &amp; more</p>\r\n--r\r\nContent-Type: image/gif\r\nContent-ID: <1>\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nR0lGODlh\r\n--r--\r\n";
  item = convert(related);
  // The img tag disappears and the spaces on either side of it collapse into one.
  EXPECT_EQ(item.body, "See & more\n");
  ASSERT_EQ(item.attachments.size(), 1u);
  // Eight base64 characters without padding make 6 bytes.
  EXPECT_EQ(item.attachments[0], (AttachmentItem{"未命名附件", 6}));

  // An alternative inside the HTML side of another: its plain part has no
  // text list left to join.
  const std::string nested_alternative =
      "Content-Type: multipart/alternative; boundary=A\r\n\r\n--A\r\n"
      "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/html\r\n\r\n<b>h</b>\r\n"
      "--B\r\nContent-Type: multipart/alternative; boundary=C\r\n\r\n--C\r\nContent-Type: text/plain\r\n\r\n"
      "plain\r\n--C--\r\n--B--\r\n--A--\r\n";
  item = convert(nested_alternative);
  // The text comes from the b element of the HTML side; the inner plain part does not reach the
  // body.
  EXPECT_EQ(item.body, "h");
  EXPECT_EQ(item.html, "<b>h</b>");
  EXPECT_TRUE(item.attachments.empty());

  // Broken base64 decodes as far as it reads; a GBK text attachment counts its UTF-8 bytes.
  const std::string broken =
      "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
      "--m\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "YW*Jj!ZA\r\n--m\r\nContent-Type: text/plain; charset=gbk\r\nContent-Disposition: attachment; "
      "filename=\"\"\r\n\r\n\xD6\xD0\r\n--m--\r\n";
  item = convert(broken);
  EXPECT_EQ(item.body, "hello");
  ASSERT_EQ(item.attachments.size(), 2u);
  // With the two junk characters skipped, YWJjZA is left, which decodes to the 4 bytes of abcd.
  EXPECT_EQ(item.attachments[0], (AttachmentItem{"a.bin", 4}));
  // A file name that is given but empty stays empty and does not get the placeholder. The two GBK
  // bytes D6 D0 are 中, which takes 3 bytes in UTF-8.
  EXPECT_EQ(item.attachments[1], (AttachmentItem{"", 3}));
}

// A MailItem measures its attachments without decoding them; the sizes must
// be the byte counts of the decoded contents a download gets, in every
// transfer encoding (a text attachment counts its text in UTF-8, while a
// download keeps the bytes as sent).
TEST(MailItemFromFetch, AttachmentSizesAreTheDecodedByteCounts) {
  // Builds one attachment part with its leading delimiter; an empty encoding leaves the header
  // out. The CRLF after the body belongs to the next delimiter under the MIME rules, so it is not
  // part of the decoded size.
  const auto part = [](const std::string& type, const std::string& encoding, const std::string& body) {
    return "--m\r\nContent-Type: " + type + "\r\nContent-Disposition: attachment\r\n" +
           (encoding.empty() ? "" : "Content-Transfer-Encoding: " + encoding + "\r\n") + "\r\n" + body + "\r\n";
  };
  // A soft line break and an escape across the 16 KiB slices the
  // quoted-printable size is counted in.
  const std::string long_qp = std::string(16383, 'q') + "=\r\n=41" + std::string(6666, 'x');
  // The first part is the message body and the ten after it become attachments 0 to 9 in this
  // order. The checks below address them by index, so inserting a part means renumbering those.
  const std::string raw =
      "Content-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\nContent-Type: text/plain\r\n\r\nbody\r\n" +
      part("application/octet-stream", "base64", "YQ==Yg==\r\nYw\r\n  *!") +
      part("application/octet-stream", "quoted-printable", "a=00b=\r\nc=FF=3D") +
      part("application/octet-stream", "quoted-printable", long_qp) +
      part("application/octet-stream", "x-uuencode", "begin 644 a.bin\r\n#86)C\r\n`\r\nend") +
      part("application/octet-stream", "8bit", "\xE4\xB8\xAD\r\nline") +
      part("image/png", "", "") +
      part("text/plain; charset=gb2312", "base64", "1tDOxA==") +
      part("message/rfc822", "", "Subject: inner\r\n\r\ninner") +
      part("message/rfc822", "", "\r\nheaderless") +
      "--m\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n\r\nlast\r\n--m--";
  const MailItem item = convert(raw);
  auto contents = attachment_contents(raw, "附件");
  ASSERT_TRUE(contents.has_value());
  ASSERT_EQ(item.attachments.size(), contents->size());
  ASSERT_EQ(item.attachments.size(), 10u);
  for (std::size_t i = 0; i < contents->size(); ++i) {
    if (i == 6) continue;
    EXPECT_EQ(item.attachments[i].size, (*contents)[i].bytes.size()) << "attachment " << i;
  }
  // Attachment 6 is the text part skipped above: its 4 GB2312 bytes are two characters that take 6
  // bytes in UTF-8.
  EXPECT_EQ(item.attachments[6].size, std::string("中文").size());
  // The empty strings at 2, 3 and 8 only keep the positions and are not compared below; the one at
  // 5 is a real expectation for the empty image. Entry 1 needs its explicit length of 6 because it
  // contains a zero byte.
  const std::vector<std::string> expected = {"abc", std::string("a\0bc\xFF=", 6), "", "", "\xE4\xB8\xAD\r\nline", "",
                                             "\xD6\xD0\xCE\xC4", "Subject: inner\r\n\r\ninner", "", "last"};
  for (std::size_t i : {0, 1, 4, 5, 6, 7, 9}) EXPECT_EQ((*contents)[i].bytes, expected[i]) << "attachment " << i;
  // The 16383 letters fill offsets 0 to 16382 and the soft line break leaves nothing behind, so
  // the escaped A must land at offset 16383.
  EXPECT_EQ((*contents)[2].bytes.substr(16383, 1), "A");
}

TEST(AttachmentContents, NamesAndBytesForDownloadAndForward) {
  auto contents = attachment_contents(fixture("mixed_rfc2231.eml"), "附件");
  ASSERT_TRUE(contents.has_value());
  ASSERT_EQ(contents->size(), 4u);
  EXPECT_EQ((*contents)[0].name, "年度报告.pdf");
  EXPECT_EQ((*contents)[0].bytes, "abcdef");
  EXPECT_EQ((*contents)[1].name, "附件");
  EXPECT_EQ((*contents)[1].bytes, "abc");
  EXPECT_EQ((*contents)[2].bytes, "From: inner@example.org\nSubject: inner\n\ninner body");
  EXPECT_EQ((*contents)[3].bytes, "x");
  EXPECT_FALSE(attachment_contents("", "附件").has_value());
}

// A text attachment is listed by the length of its UTF-8 text but saved and
// forwarded with the bytes it was sent with.
TEST(AttachmentContents, TextAttachmentsKeepTheirBytes) {
  const std::string raw =
      "Subject: csv\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nbody\r\n"
      "--b\r\nContent-Type: text/csv; charset=gbk\r\n"
      "Content-Disposition: attachment; filename*=utf-8''%E6%8A%A5%E4%BB%B7%E5%8D%95.csv\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nsai827WlLLzbuPENCg==\r\n"
      "--b\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Disposition: attachment; filename=raw.txt\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\n/wCAgYKD\r\n"
      "--b--\r\n";
  auto contents = attachment_contents(raw, "附件");
  ASSERT_TRUE(contents.has_value());
  ASSERT_EQ(contents->size(), 2u);
  EXPECT_EQ((*contents)[0].name, "报价单.csv");
  EXPECT_EQ((*contents)[0].bytes, "\xb1\xa8\xbc\xdb\xb5\xa5,\xbc\xdb\xb8\xf1\r\n");
  EXPECT_EQ((*contents)[1].bytes, std::string("\xff\x00\x80\x81\x82\x83", 6));
  const MailItem item = convert(raw);
  ASSERT_EQ(item.attachments.size(), 2u);
  // The UTF-8 text is 18 bytes long, while the GBK bytes compared above are 13.
  EXPECT_EQ(item.attachments[0].size, std::string("报价单,价格\r\n").size());
  // Five bytes cannot be read as UTF-8 and become U+FFFD with 3 bytes each; the zero byte stays,
  // which makes 16. The length is passed explicitly because the literal would otherwise end at
  // that zero.
  EXPECT_EQ(item.attachments[1].size, std::string("\ufffd\0\ufffd\ufffd\ufffd\ufffd", 16).size());
}

TEST(MailItemFromFetch, LegacyCharsetsEndToEnd) {
  // GB18030 subject split inside the emoji across Q words, ISO-2022-JP text
  // with NEC extensions, Big5 HTML with a CP950 euro sign in padded base64 chunks.
  const MailItem item = convert(fixture("legacy_charsets.eml"));
  // The emoji takes four bytes in GB18030, so neither Q word can be decoded by itself.
  EXPECT_EQ(item.subject, "表情😀报告");
  EXPECT_EQ(item.from_name, "田中");
  EXPECT_EQ(item.body, "会議①②③のお知らせ㈱");
  EXPECT_EQ(item.html, "<p>臺灣資訊 €25</p>");
}
