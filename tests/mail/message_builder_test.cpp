// The outgoing message builder: its checks and texts, the written headers,
// the encoding choices, and messages that parse back to what was composed.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "builder/build_message.hpp"
#include "builder/header_encoding.hpp"
#include "builder/parse_address_list.hpp"
#include "builder/strict_base64.hpp"
#include "builder/transfer_encoding.hpp"
#include "mime/attachment_contents.hpp"
#include "mime/mail_item_from_fetch.hpp"
#include "mime/parsed_message.hpp"

using namespace tolvard;

namespace {

// A valid plain-text mail with no HTML, copies or attachments; tests change only the fields they
// are about.
OutMail mail_to(std::string to) {
  OutMail out;
  out.to = std::move(to);
  out.subject = "Hello";
  out.text = "Hi there";
  return out;
}

// Success gives an empty string, so comparing with an expected error text also fails when the call
// unexpectedly succeeds.
template <class T>
std::string error_of(const Result<T>& r) {
  return r ? std::string() : r.error();
}

// Adding 2 keeps the CR LF of the last header line and drops the blank line, so searches cannot
// match body text.
std::string header_block(const std::string& bytes) { return bytes.substr(0, bytes.find("\r\n\r\n") + 2); }

// Every line ends in CRLF and every header line stays within 76 characters.
void expect_well_formed(const std::string& bytes) {
  const std::size_t headers_end = bytes.find("\r\n\r\n");
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    // ASSERT_ macros need a void function and leave only this helper; the calling test runs on
    // after a failure.
    ASSERT_GT(i, 0u);
    ASSERT_EQ(bytes[i - 1], '\r') << "bare LF at " << i;
    if (i < headers_end) {
      // The count leaves out CR and LF: for a line starting at 0 with its LF at 77, it is 77 - 1 -
      // 0 = 76, which just passes.
      EXPECT_LE(i - 1 - line_start, 76u) << bytes.substr(line_start, i - line_start);
    }
    line_start = i + 1;
  }
}

MailItem parsed_back(const BuiltMessage& built) {
  // The helper returns a value, so it uses EXPECT_ and falls back to an empty item; the
  // comparisons that follow then fail instead of reading a missing value.
  auto item = mail_item_from_fetch(FetchedMessage{1, 1, {}, built.bytes}, "sent");
  EXPECT_TRUE(item.has_value());
  return item.value_or(MailItem{});
}

}  // namespace

TEST(ParseAddressList, PiecesAndErrors) {
  struct Case {
    std::string field;
    std::vector<std::string> emails;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a@x.cn; b@x.cn,, c@x.cn", {"a@x.cn", "b@x.cn", "c@x.cn"}, ""},
      {" ,; ", {}, ""},
      {"张三 <zhang@x.cn>，", {}, "收件人地址无效（张三 <zhang@x.cn>，）：Invalid input"},
      {"Doe, John <j@x.cn>", {}, "收件人地址无效（Doe）：Missing domain or user"},
      {"nobody", {}, "收件人地址无效（nobody）：Missing domain or user"},
      {"Ann <a@x.cn", {}, "收件人地址无效（Ann <a@x.cn）：Unbalanced angle bracket"},
      {"a b@x.cn", {}, "收件人地址无效（a b@x.cn）：Invalid email user"},
      {"a@-x.cn", {}, "收件人地址无效（a@-x.cn）：Invalid email domain"},
      {"Ann <a@x.cn> tail", {}, "收件人地址无效（Ann <a@x.cn> tail）：Invalid input"},
  };
  for (const Case& c : cases) {
    auto list = parse_address_list(c.field, "收件人");
    if (!c.error.empty()) {
      EXPECT_EQ(error_of(list), c.error) << c.field;
      continue;
    }
    ASSERT_TRUE(list.has_value()) << c.field << ": " << list.error();
    std::vector<std::string> emails;
    for (const auto& m : *list) emails.push_back(m.email);
    EXPECT_EQ(emails, c.emails) << c.field;
  }
  // Quotes do not shield a comma either: the field is cut inside "Li, Si", and the error quotes
  // the piece up to there. The label at the front of the text is the second argument.
  auto named = parse_address_list("\"Li, Si\" <li@x.cn>; 王五 <wang@x.cn>", "抄送");
  EXPECT_EQ(error_of(named), "抄送地址无效（\"Li）：Missing domain or user");
  auto wang = parse_address_list("王五 <wang@x.cn>", "抄送");
  ASSERT_TRUE(wang.has_value());
  EXPECT_EQ(wang->front(), (MailboxAddress{"王五", "wang@x.cn"}));
  // Inside quotes a backslash escapes: the name is what the quoted string means.
  auto escaped = parse_address_list(R"("Ann \"Bo\" \\ Li" <a@x.cn>)", "收件人");
  ASSERT_TRUE(escaped.has_value()) << escaped.error();
  EXPECT_EQ(escaped->front().name, R"(Ann "Bo" \ Li)");
  EXPECT_EQ(escaped->front().email, "a@x.cn");
}

TEST(StrictBase64, DecoderTexts) {
  struct Case {
    std::string input;
    std::string result;  // decoded bytes, or the error text
    bool ok;
  };
  // Errors give the symbol's decimal byte value and its offset from zero: a line feed after "YWJj"
  // is symbol 10 at offset 4. In "YR==" the second symbol stands for 17, binary 010001; one output
  // byte uses only its top two bits, and the rest must be zero, so R (82) is refused where Q,
  // 010000, passes. Padding is required, and it may only end the input.
  const std::vector<Case> cases = {
      {"", "", true},
      {"YWJj", "abc", true},
      {"YWI=", "ab", true},
      {"YQ==", "a", true},
      {"YWJj\nZGVm", "Invalid symbol 10, offset 4.", false},
      {"YWJjZ", "Invalid input length: 5", false},
      {"YWI", "Invalid padding", false},
      {"YQ=", "Invalid padding", false},
      {"YR==", "Invalid last symbol 82, offset 1.", false},
      {"YQ==YQ==", "Invalid symbol 61, offset 2.", false},
      {"Y===", "Invalid symbol 61, offset 1.", false},
      {"YW J", "Invalid symbol 32, offset 2.", false},
  };
  for (const Case& c : cases) {
    auto decoded = decode_base64_strict(c.input);
    EXPECT_EQ(decoded.has_value(), c.ok) << c.input;
    // The result column holds either the decoded bytes or the error text, so one comparison serves
    // both outcomes.
    EXPECT_EQ(decoded ? *decoded : decoded.error(), c.result) << c.input;
  }
  // Three bytes fill "YWJj"; the fourth is alone in its group and needs two padding signs.
  EXPECT_EQ(encode_base64("abcd"), "YWJjZA==");
}

TEST(BuildMessage, FailureTexts) {
  struct Case {
    std::string from;
    OutMail out;
    std::string error;
  };
  OutMail bad_attachment = mail_to("a@x.cn");
  // The first attachment decodes, so the error has to name the second one, whose line feed sits at
  // offset 4.
  bad_attachment.attachments = {{"ok.txt", "YWJj"}, {"报告.pdf", "YWJj\nZGVm"}};
  OutMail bad_bcc = mail_to("a@x.cn");
  bad_bcc.bcc = "nobody";
  // A bad blind copy fails the build although that field is not written to the sent headers. An
  // empty recipient field parses as an empty list, so its error comes from the later envelope step
  // and not from the address check.
  const std::vector<Case> cases = {
      {"not-an-address", mail_to("a@x.cn"), "发件地址无效：Missing domain or user"},
      {"me@x.cn", mail_to("a@x.cn, oops"), "收件人地址无效（oops）：Missing domain or user"},
      {"me@x.cn", bad_bcc, "密送地址无效（nobody）：Missing domain or user"},
      {"me@x.cn", bad_attachment, "附件 报告.pdf 解码失败：Invalid symbol 10, offset 4."},
      {"me@x.cn", mail_to(""), "构建邮件失败：missing destination address, invalid envelope"},
  };
  for (const Case& c : cases) {
    auto built = build_message(c.from, c.out, {}, std::nullopt);
    EXPECT_EQ(error_of(built), c.error);
  }
}

TEST(BuildMessage, HeadersAndEnvelope) {
  OutMail out = mail_to("Ann <ann@x.cn>; bob@x.cn");
  out.cc = "carol@x.cn";
  // Ann is in both To and Bcc; the envelope is expected to list her twice, with recipients in the
  // order To, Cc, Bcc.
  out.bcc = "dave@x.cn, ann@x.cn";
  out.subject = "季度报告：请在周五之前审阅并回复，谢谢大家的配合与支持，这是一个很长的主题";
  out.in_reply_to = "orig@x.cn";
  // A fixed time makes the Date header exact; the one-digit day, hour, minute and second show the
  // zero padding.
  const auto now = std::chrono::sys_days{std::chrono::year{2026} / 12 / 1} + std::chrono::hours{8} +
                   std::chrono::minutes{5} + std::chrono::seconds{9};
  auto built = build_message("me@x.cn", out, {}, "<draft-1@tolvard.invalid>", now);
  ASSERT_TRUE(built.has_value()) << built.error();
  EXPECT_EQ(built->envelope.from, "me@x.cn");
  EXPECT_EQ(built->envelope.recipients,
            (std::vector<std::string>{"ann@x.cn", "bob@x.cn", "carol@x.cn", "dave@x.cn", "ann@x.cn"}));
  const std::string headers = header_block(built->bytes);
  EXPECT_EQ(headers.find("Bcc"), std::string::npos);
  // Only Dave can show a leaked blind copy, since Ann's address is rightly present in To.
  EXPECT_EQ(headers.find("dave@x.cn"), std::string::npos);
  // One search across consecutive lines checks their order as well as their text. The reference
  // was given without brackets, gains them, and fills both In-Reply-To and References.
  EXPECT_NE(headers.find("In-Reply-To: <orig@x.cn>\r\nReferences: <orig@x.cn>\r\n"
                         "Message-ID: <draft-1@tolvard.invalid>\r\nMIME-Version: 1.0\r\n"
                         "Date: Tue, 01 Dec 2026 08:05:09 +0000\r\nContent-Type: multipart/mixed;"),
            std::string::npos)
      << headers;
  EXPECT_TRUE(headers.starts_with("From: me@x.cn\r\nSubject: =?utf-8?b?")) << headers;
  expect_well_formed(built->bytes);
  const MailItem back = parsed_back(*built);
  EXPECT_EQ(back.subject, out.subject);
  // The parsed field holds addresses only, so the display name "Ann" is gone; likewise the message
  // id comes back without its brackets.
  EXPECT_EQ(back.to, "ann@x.cn, bob@x.cn");
  EXPECT_EQ(back.cc, "carol@x.cn");
  EXPECT_EQ(back.message_id, "draft-1@tolvard.invalid");
  EXPECT_EQ(back.date, "2026-12-01T08:05:09Z");

  // The stored form of a draft keeps its blind copies; the envelope is the same.
  auto stored = build_draft_message("me@x.cn", out, "<draft-1@tolvard.invalid>", now);
  ASSERT_TRUE(stored.has_value()) << stored.error();
  EXPECT_EQ(stored->envelope.recipients, built->envelope.recipients);
  // The leading CR LF ties the match to the start of a header line, and Ann's repeated address
  // stays in the stored Bcc.
  EXPECT_NE(header_block(stored->bytes).find("\r\nBcc: dave@x.cn, ann@x.cn\r\n"), std::string::npos) << stored->bytes;
  expect_well_formed(stored->bytes);

  // Brackets are kept when given, and an empty reference sets nothing.
  out.in_reply_to = "<kept@x.cn>";
  EXPECT_NE(build_message("me@x.cn", out, {}, std::nullopt)->bytes.find("In-Reply-To: <kept@x.cn>\r\n"), std::string::npos);
  out.in_reply_to = "";
  const std::string none = build_message("me@x.cn", out, {}, std::nullopt)->bytes;
  EXPECT_EQ(none.find("In-Reply-To"), std::string::npos);
  // No message id was passed, so the builder must not write that header by itself.
  EXPECT_EQ(none.find("Message-ID"), std::string::npos);
}

TEST(BuildMessage, LineBreaksNeverStartHeaders) {
  OutMail out = mail_to("a@x.cn");
  out.subject = "Hi\r\nBcc: victim@x.cn";
  out.to = "\"Ann\r\nX-Evil: 1\" <a@x.cn>";
  auto built = build_message("me@x.cn", out, {}, std::nullopt);
  ASSERT_TRUE(built.has_value()) << built.error();
  const std::string headers = header_block(built->bytes);
  // The search includes the preceding CR LF because the letters "Bcc:" may stay inside the
  // subject; they must only not begin a line. The break itself reads back as one space.
  EXPECT_EQ(headers.find("\r\nBcc:"), std::string::npos);
  EXPECT_EQ(headers.find("\r\nX-Evil"), std::string::npos);
  EXPECT_EQ(parsed_back(*built).subject, "Hi Bcc: victim@x.cn");

  out = mail_to("a@x.cn");
  // Reference and message id are refused when they hold a line break, unlike the subject and
  // display name, which are accepted. In the second check a lone LF is enough.
  out.in_reply_to = "id@x\r\nBcc: victim@x.cn";
  EXPECT_EQ(error_of(build_message("me@x.cn", out, {}, std::nullopt)),
            "构建邮件失败：header value contains a line break");
  EXPECT_EQ(error_of(build_message("me@x.cn", mail_to("a@x.cn"), {}, "<draft-x\n@d>")),
            "构建邮件失败：header value contains a line break");
}

TEST(BuildMessage, TreeShapes) {
  struct Case {
    bool html;
    bool attachment;
    std::vector<std::string> types;  // every part, depth first
  };
  // Text alone still gets a multipart/mixed wrapper, while text with HTML becomes
  // multipart/alternative. An attachment adds an outer multipart/mixed around that whole tree,
  // which is why the third case lists the type twice.
  const std::vector<Case> cases = {
      {false, false, {"multipart/mixed", "text/plain"}},
      {true, false, {"multipart/alternative", "text/plain", "text/html"}},
      {false, true, {"multipart/mixed", "multipart/mixed", "text/plain", "application/octet-stream"}},
      {true, true, {"multipart/mixed", "multipart/alternative", "text/plain", "text/html", "application/octet-stream"}},
  };
  for (const Case& c : cases) {
    OutMail out = mail_to("a@x.cn");
    if (c.html) out.html = "<p>Hi</p>";
    // "AAEC" decodes to the bytes 0, 1 and 2.
    if (c.attachment) out.attachments = {{"a.bin", "AAEC"}};
    auto built = build_message("me@x.cn", out, {}, std::nullopt);
    ASSERT_TRUE(built.has_value());
    auto parsed = parse_message(built->bytes);
    ASSERT_TRUE(parsed.has_value());
    std::vector<std::string> types;
    for (const auto& part : parsed->parts) types.push_back(part.media_type);
    EXPECT_EQ(types, c.types);
  }
}

TEST(TransferEncoding, ChoiceByContent) {
  struct Case {
    std::string content;
    bool attachment;
    TransferEncoding expected;
  };
  // Seventy-six bytes with no line end are already too long for 7bit.
  const std::string long_line(76, 'a');
  // The CR counts towards the length: 75 letters plus CR make 76 and need quoted-printable, 74
  // plus CR stay 7bit. Mostly Chinese text takes Base64, since quoted-printable spends three
  // characters on each non-ASCII byte. A lone LF is fine in text, whose line ends become CR LF,
  // but an attachment must keep it exactly. The explicit length 4 is needed because a NUL would
  // otherwise end the string.
  const std::vector<Case> cases = {
      {"Plain English lines.\r\nShort ones.\r\n", false, TransferEncoding::seven_bit},
      {std::string(75, 'a') + "\r\n", false, TransferEncoding::quoted_printable},  // 75 bytes + CR
      {std::string(74, 'a') + "\r\n", false, TransferEncoding::seven_bit},
      {long_line, false, TransferEncoding::quoted_printable},
      {"这是一封几乎全是中文的邮件。", false, TransferEncoding::base64},
      {"Caf\xC3\xA9 au lait, na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 for everyone here", false,
       TransferEncoding::quoted_printable},
      {"bare\rCR", false, TransferEncoding::quoted_printable},
      {"line\nfeed", true, TransferEncoding::quoted_printable},
      {"line\nfeed", false, TransferEncoding::seven_bit},
      {"caf\xC3\xA9 is mostly ascii", true, TransferEncoding::base64},
      {std::string("\x01\x02\x03z", 4), true, TransferEncoding::seven_bit},
      {std::string("\0\x02\x03z", 4), true, TransferEncoding::base64},  // NUL is no 7bit data
  };
  for (const Case& c : cases) EXPECT_EQ(choose_transfer_encoding(c.content, c.attachment), c.expected) << c.content;
}

TEST(HeaderEncoding, AttachmentFileNames) {
  EXPECT_EQ(attachment_disposition_header("a \"b\".txt"), "Content-Disposition: attachment; filename=\"a \\\"b\\\".txt\"");
  // The name has 64 characters, so with the header's own text it cannot fit in 76 and must be
  // split into numbered pieces.
  const std::string long_ascii = attachment_disposition_header(std::string(60, 'n') + ".txt");
  EXPECT_NE(long_ascii.find("\r\n filename*0=\""), std::string::npos) << long_ascii;
  EXPECT_NE(long_ascii.find("\r\n filename*1=\""), std::string::npos) << long_ascii;
  // Backslashes and quotes on either side of a continuation's end read back whole.
  for (std::size_t at = 50; at < 60; ++at) {
    // Two backslashes and a quote follow the n's, and each is escaped to two characters; starting
    // the run at 50 to 59 moves it past the place where a piece ends.
    const std::string name = std::string(at, 'n') + "\\\\\"" + std::string(20, 'm');
    auto parsed = parse_message("Content-Type: application/octet-stream\r\n" + attachment_disposition_header(name) +
                                "\r\n\r\nx");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->parts.at(0).filename, name) << at;
  }
  // A non-ASCII name takes the extended form even when one piece is enough: each of the two
  // Chinese characters becomes three percent-encoded UTF-8 bytes.
  EXPECT_EQ(attachment_disposition_header("年度.pdf"),
            "Content-Disposition: attachment;\r\n filename*0*=utf-8''%E5%B9%B4%E5%BA%A6.pdf");
  const std::string long_cjk = attachment_disposition_header("二〇二六年度财务报告与审计意见书最终版本.xlsx");
  for (std::size_t start = 0, end; start < long_cjk.size(); start = end + 2) {
    end = long_cjk.find("\r\n", start);
    // The last line has no CR LF, so it ends at the string's end; start then moves past the size
    // and the loop stops.
    if (end == std::string::npos) end = long_cjk.size();
    EXPECT_LE(end - start, 76u);
  }
  // Proves that the name was really split, so the length check above saw more than one piece.
  EXPECT_NE(long_cjk.find("filename*1*="), std::string::npos);
}

TEST(BuildMessage, RoundTripsThroughTheParser) {
  std::string binary;
  // 7 and 256 share no factor, so every run of 256 steps meets each byte value once: 0, 7, 14 up
  // to 252, then 3, 10 and so on.
  for (int i = 0; i < 1000; ++i) binary += static_cast<char>(i * 7 % 256);
  std::vector<OutMail> mails;
  OutMail plain = mail_to("x@y.cn");
  // A lone dot, a space before a line end and a 120-character line are easily changed in
  // transport; all must come back exactly.
  plain.text = "line one\n.\nline three with trailing space \n" + std::string(120, 'w');
  mails.push_back(plain);
  OutMail chinese = mail_to("\"张 三\" <zhang@y.cn>, li@y.cn");
  chinese.cc = "王五 <wang@y.cn>";
  chinese.subject = "关于下周会议安排的通知（请查收附件）";
  chinese.text = "各位同事：\n\n附件是会议议程，请查收。\n谢谢！";
  chinese.html = "<p>各位同事：</p><p>附件是<b>会议议程</b>。</p>";
  // The attachments cover all byte values, a name with quotes and an equals sign, and content of
  // zero length.
  chinese.attachments = {{"会议议程（最终版）.docx", encode_base64(binary)},
                         {"notes = \"draft\".txt", encode_base64("a=b\r\nc\n")},
                         {"empty.bin", ""}};
  mails.push_back(chinese);
  OutMail crowd = mail_to("");
  std::string crowd_addresses;
  for (int i = 0; i < 25; ++i) {
    // Each address ends with "; ", so the field also ends in a separator whose empty piece must be
    // dropped.
    crowd.to += fmt::format("同事{} <p{}@y.cn>; ", i, i);
    crowd_addresses += fmt::format("{}p{}@y.cn", i ? ", " : "", i);
  }
  mails.push_back(crowd);
  OutMail unbroken = mail_to("a@y.cn");
  // The 300 letters offer no space to fold at, yet the header lines must stay within the limit and
  // the subject must read back unchanged.
  unbroken.subject = std::string(300, 'S') + " tail";
  mails.push_back(unbroken);
  OutMail accented = mail_to("a@y.cn");
  accented.subject = "Résumé";
  // The equals sign is the escape character of quoted-printable, so it has to be encoded itself.
  accented.text = "Voilà le résumé = fin.";
  mails.push_back(accented);

  // Forwarded content is given as raw bytes, unlike the Base64 data of a mail's own attachments.
  const std::vector<ForwardedAttachment> forwarded = {{"原邮件附件.pdf", "%PDF-1.4 \x01\x02"},
                                                      {std::string(90, 'f') + ".txt", "long name"}};
  for (const OutMail& out : mails) {
    auto built = build_message("me@y.cn", out, forwarded, std::nullopt);
    ASSERT_TRUE(built.has_value()) << built.error();
    expect_well_formed(built->bytes);
    const MailItem item = parsed_back(*built);
    EXPECT_EQ(item.subject, out.subject);
    // Only the crowd's field is longer than 100 characters, so this picks out that mail.
    if (out.to.size() > 100) {
      EXPECT_EQ(item.to, crowd_addresses);
    }
    EXPECT_EQ(item.from_address, "me@y.cn");
    std::string crlf_text;
    // These texts use a bare LF, while the parsed body has CR LF, so the expected text is
    // converted first.
    for (char c : out.text) crlf_text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(item.body, crlf_text);
    if (out.html) {
      EXPECT_EQ(item.html, *out.html);
    }
    auto contents = attachment_contents(built->bytes, "附件");
    ASSERT_TRUE(contents.has_value());
    ASSERT_EQ(contents->size(), out.attachments.size() + forwarded.size());
    for (std::size_t i = 0; i < out.attachments.size(); ++i) {
      EXPECT_EQ((*contents)[i].name, out.attachments[i].name);
      EXPECT_EQ((*contents)[i].bytes, *decode_base64_strict(out.attachments[i].data));
    }
    for (std::size_t i = 0; i < forwarded.size(); ++i) {
      // Own attachments come first: the Chinese mail has three, so its forwarded ones are at
      // positions 3 and 4.
      EXPECT_EQ((*contents)[out.attachments.size() + i].name, forwarded[i].name);
      EXPECT_EQ((*contents)[out.attachments.size() + i].bytes, forwarded[i].content);
    }
  }
}
