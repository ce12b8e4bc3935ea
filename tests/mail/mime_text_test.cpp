// The text pieces of the conversion: HTML to text and back, previews,
// dates, encoded words, charsets and the lenient base64 decoder.
#include <gtest/gtest.h>

#include <random>

#include "mime/charset_text.hpp"
#include "mime/encoded_words.hpp"
#include "mime/header_values.hpp"
#include "mime/html_text.hpp"
#include "mime/lenient_base64.hpp"
#include "mime/message_date.hpp"
#include "mime/preview_text.hpp"
#include "utf8_text.hpp"

using namespace tolvard;

TEST(HtmlToText, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<p>Hi</p><p>there &amp; <b>you</b></p>", "Hi\nthere & you\n"},
      {"<b>Hello</b> world", "Hello world"},
      {"<head><title>T</title></head>Text", "Text"},
      {"a<br class=x>b", "ab"},
      {"a<BR>b<br/>c<Br />d", "a\nb\nc\nd"},
      {"<!-- note -->y", "y"},
      {"<!-- a > b -->y", "y"},
      {"<!-- x --->y-->z", "z"},
      {"x&lt;y &#65;&#x42;&#X43;&#+68; &#0; &#xD800; &nosuch; &amp", "x<y ABCD &#0; \xEF\xBF\xBD &nosuch; &amp"},
      {"AT&amp;T", "AT&T"},
      {"  lead   and\r\n\ttrail  ", "lead and trail"},
      {"<p>one</p>  two", "one\ntwo"},
      {"<style>p{}</style>kept", "p{}kept"},
      {"<a href=\"x\">link</a> text <unclosed", "link text"},
      {"5 > 3 and 2<3", "5 > 3 and 2"},
      {"<p/>x</p>y", "x\ny"},
      {"中文&nbsp;字", "中文\xC2\xA0字"},
  };
  for (const auto& [html, text] : cases) EXPECT_EQ(html_to_text(html), text) << html;
}

TEST(TextToHtml, EscapesOnlyLessThanAndLineBreaks) {
  EXPECT_EQ(text_to_html("a<b\r\nc > & d\n"), "<html><body>a&lt;b<br/>c > & d<br/></body></html>");
  EXPECT_EQ(strip_markup("<html><body>a&lt;b<br/>c</body></html> > x"), "a&lt;bc  x");
  EXPECT_EQ(strip_markup("a<b"), "a");
}

TEST(PreviewText, WhiteSpaceAndLength) {
  std::string cjk;
  for (int i = 0; i < 100; ++i) cjk += "字";
  const std::string preview = preview_text(cjk);
  EXPECT_EQ(preview.size(), 240u);
  EXPECT_EQ(preview_text("  a \n\t b  "), "a b");
  EXPECT_EQ(preview_text("甲\xE3\x80\x80乙\xC2\xA0丙\xE2\x80\xA8丁"), "甲 乙 丙 丁");
  EXPECT_EQ(preview_text(std::string(79, 'x') + " yz"), std::string(79, 'x') + " ");
  EXPECT_EQ(preview_text(""), "");
}

TEST(MessageDate, Rfc3339Forms) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Tue, 1 Dec 2026 08:05:09 +0800", "2026-12-01T08:05:09+08:00"},
      {"1 Dec 2026 08:05:09 -0330", "2026-12-01T08:05:09-03:30"},
      {"Tue, 01 Dec 2026 08:05:09 +0000", "2026-12-01T08:05:09Z"},
      {"Tue, 01 Dec 2026 08:05:09 -0000", "2026-12-01T08:05:09Z"},
      {"Wed, 2 Dec 26 23:59 GMT", "2026-12-02T23:59:00Z"},
      {"Fri, 31 Dec 99 10:00:00 EST", "1999-12-31T10:00:00-05:00"},
      {"Mon, 3 Jan 49 10:00:00 +0100 (CET)", "2049-01-03T10:00:00+01:00"},
      {"Mon, 3 Jan 50 10:00:00 +0100", "1950-01-03T10:00:00+01:00"},
  };
  for (const auto& [raw, text] : cases) {
    auto date = parse_message_date(raw);
    ASSERT_TRUE(date.has_value()) << raw;
    EXPECT_EQ(rfc3339_text(*date), text) << raw;
  }
  for (const char* bad : {"", "yesterday", "32 Dec 2026 08:00:00 +0000", "1 Foo 2026 08:00 +0000",
                          "Mon, 99999999999 Dec 2026 08:05:09 +0800", "Dec 99999999999 2026 08:05:09 +0800"})
    EXPECT_FALSE(parse_message_date(bad).has_value()) << bad;
}

TEST(EncodedWords, RunsAreJoinedBeforeDecoding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Padding on the first word lost the rest in GMime 3.2.13.
      {"=?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?=", "ab"},
      // "中" (E4 B8 AD) split across two words.
      {"=?utf-8?B?5Lg=?=\r\n =?utf-8?B?rQ==?=", "中"},
      {"=?gb2312?B?1tA=?= =?gbk?Q?=CE=C4?=", "中文"},
      {"Re: =?UTF-8?Q?caf=C3=A9_au?= lait", "Re: café au lait"},
      {"=?utf-8*zh?B?5Lit?=", "中"},
      {"=?broken?X?abc?= text", "=?broken?X?abc?= text"},
      {"plain \xE4\xB8\xAD", "plain 中"},
      {"raw \xD6\xD0\xCE\xC4", "raw 中文"},  // 8-bit GB bytes
  };
  for (const auto& [raw, text] : cases) EXPECT_EQ(decode_header_text(raw), text) << raw;
  EXPECT_EQ(repair_encoded_words("=?GBK?B?1tA=?= =?GBK?B?zsQ=?= <a@b.c>"), "=?UTF-8?B?5Lit5paH?= <a@b.c>");
  EXPECT_EQ(repair_parameter_charsets("attachment; filename*=gb2312''%D6%D0"), "attachment; filename*=gb18030''%D6%D0");
}

TEST(Charsets, LabelsSendersGetWrong) {
  struct Case {
    std::string bytes, label, text;
  };
  const std::vector<Case> cases = {
      {"\xE9\x46", "gb2312", "镕"},                                  // GBK-only under the GB2312 label
      {"\x94\x39\xFC\x36", "gbk", "😀"},                             // a GB18030 four-byte sequence
      {"\xA3\xE1", "big5", "€"},                                     // CP950 extension
      {"\x9D\xEE", "big5", "㗎"},                                    // Big5-HKSCS
      {"\x1B$B-!-j\x1B(B", "iso-2022-jp", "①㈱"},                   // NEC row 13
      {"\x1B$BF|K\\\x1B(B ok", "ISO-2022-JP", "日本 ok"},
      {"\x87\x40", "shift_jis", "①"},
      {"caf\xC3\xA9", "iso-8859-1", "café"},                         // UTF-8 under a Latin-1 label
      {"caf\xE9", "iso-8859-1", "café"},
      {"\x93quoted\x94", "windows-1252", "“quoted”"},
      {"\xCF\xF0\xE8", "windows-1251", "При"},
      {"\xD6\xD0\xCE\xC4", "", "中文"},                              // no label: GB18030 when it reads cleanly
      {"ab\xFF", "x-no-such-charset", "ab\xEF\xBF\xBD"},
      {"\xC0\x80z\xE4\xB8", "x-unknown", "\xEF\xBF\xBD\xEF\xBF\xBDz\xEF\xBF\xBD"},
      {std::string("\xFF\xFE" "a\0", 4), "utf-16", "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(charset_to_utf8(c.bytes, c.label), c.text) << c.label << " " << c.text;
  EXPECT_TRUE(is_valid_utf8(charset_to_utf8("\x80\x81\xFE", "us-ascii")));
}

// The size is counted without decoding and must be the decoder's exact
// byte count, also for input real mailers and broken ones write.
TEST(LenientBase64, DecodesAndCountsAwkwardInput) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"aGVsbG8=", "hello"},
      {"aGVs\r\nbG8=", "hello"},                 // CRLF inside
      {"YWJjZA==\r\nZWZn\r\n", "abcdefg"},       // CRLF at the end
      {"aGVsbG8", "hello"},                      // padding missing
      {"aGk=aGk=", "hihi"},                      // padded chunks
      {"YQ==Yg==Yw", "abc"},                     // chunks, the last unpadded
      {"YWJj=\r\n=ZA", "abcd"},                  // padding split by a line break
      {"YW=Jj", std::string("a\x26", 2)},        // padding inside a quantum
      {" a GV\tsbG8 = ", "hello"},               // white space everywhere
      {"aGV*sb!G8", "hello"},                    // junk characters
      {"\x80\xFF" "aGk=", "hi"},                 // bytes above ASCII
      {"=aGk", "hi"},
      {"a===b", ""},
      {"Y=W=J=j", ""},
      {"=", ""},
      {"====", ""},
      {"Y", ""},
      {"YW", "a"},
      {"YWJ", "ab"},
      {"/+8A//==", std::string("\xFF\xEF\x00\xFF", 4)},
  };
  for (const auto& [encoded, decoded] : cases) {
    EXPECT_EQ(decode_base64_lenient(encoded), decoded) << encoded;
    EXPECT_EQ(base64_decoded_size_lenient(encoded), decoded.size()) << encoded;
  }
}

// The decoder takes four characters at a time where it can and the size is
// counted in blocks of 64 bytes; on any mix of symbols, padding and junk,
// across block edges, both must agree with the plain one-character walk.
TEST(LenientBase64, FastPathAgreesWithTheCharacterWalk) {
  const auto walk = [](std::string_view encoded) {
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0, count = 0;
    const auto flush = [&] {
      if (count >= 2) out += static_cast<char>(bits >> (count == 2 ? 4 : 10));
      if (count == 3) out += static_cast<char>(bits >> 2);
      bits = count = 0;
    };
    for (char c : encoded) {
      if (c == '=') flush();
      if (auto v = alphabet.find(c); v != std::string_view::npos) {
        bits = bits << 6 | static_cast<unsigned>(v);
        if (++count == 4) {
          for (int shift : {16, 8, 0}) out += static_cast<char>(bits >> shift);
          bits = count = 0;
        }
      }
    }
    flush();
    return out;
  };
  std::mt19937 random(14);
  const std::string pieces = "QUJD/+z09=\r\n *";
  for (int round = 0; round < 3000; ++round) {
    std::string encoded(random() % 300, 'A');
    for (auto& c : encoded) c = pieces[random() % (random() % 3 == 0 ? pieces.size() : 7)];
    ASSERT_EQ(decode_base64_lenient(encoded), walk(encoded)) << encoded;
    ASSERT_EQ(base64_decoded_size_lenient(encoded), walk(encoded).size()) << encoded;
  }
}

TEST(HeaderValues, MessageIdAndSubject) {
  EXPECT_EQ(parse_message_id(" <abc@x> "), "abc@x");
  EXPECT_EQ(parse_message_id("<a@x> <b@x>"), "b@x");
  EXPECT_EQ(parse_message_id("< spaced@x >"), "spaced@x");
  EXPECT_EQ(parse_message_id("  bare@x  "), "bare@x");
  EXPECT_FALSE(parse_message_id("   ").has_value());
  EXPECT_FALSE(parse_subject_text(" \t").has_value());
  EXPECT_EQ(parse_subject_text(" Long\r\n subject "), "Long subject");
}
