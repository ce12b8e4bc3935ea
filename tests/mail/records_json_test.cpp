// The records' JSON forms: exact texts of every failure, positions on text,
// the escaping of the writer and round trips.
#include <gtest/gtest.h>

#include <string>

#include "json/json_text_reader.hpp"
#include "json/json_writer.hpp"
#include "records_json.hpp"

using namespace tolvard;

namespace {

// Checks the JSON readers and writers of the account, mail and outgoing mail records, down to the
// exact failure texts. Records are read in two ways: straight from text, where a failure ends in a
// line and column, or from a value that parse_json built first, where record failures have no
// position. The two ways also differ on overlong arrays and on which member is reported first, so
// the helpers below keep them apart. account_json pastes its argument in unquoted, which lets a
// test put JSON of another type where the port belongs.
std::string account_json(std::string_view replace_port = "993") {
  return std::string(R"({"id":"a@b.cn","name":"A","address":"a@b.cn","imap_host":"imap.b.cn","imap_port":)") +
         std::string(replace_port) + R"(,"smtp_host":"smtp.b.cn","smtp_port":465})";
}

// The end of the text is checked only after the record was read, so a failure inside the record is
// reported ahead of trailing characters.
Result<AccountConfig> account_from_text(std::string_view text) {
  json::TextReader reader(text);
  auto r = account_config_from_json(reader);
  if (r) {
    if (auto end = reader.finish(); !end) return fail(end.error());
  }
  return r;
}

// A syntax error from parse_json still carries its position here; a failure of the record itself
// does not.
Result<AccountConfig> account_from_value(std::string_view text) {
  auto v = json::parse_json(text);
  if (!v) return fail(v.error());
  return account_config_from_json(*v);
}

// The prefix keeps a typing mistake in a test's JSON from passing for a failure of the record.
Result<OutMail> out_mail_from_text(std::string_view text) {
  auto v = json::parse_json(text);
  if (!v) return fail("not JSON: " + v.error());
  return out_mail_from_json(*v);
}

// The members without their braces, so that tests can append more. Of the 16 fields of a MailItem
// only account and html are left out, the two that may be missing.
const std::string mail_members =
    R"("uid":7,"folder":"inbox","message_id":"m@x","from_name":"张三","from_address":"z@x",)"
    R"("to":"a@b","cc":"","subject":"主题","preview":"p","body":"b","date":"2024-01-02T03:04:05+08:00",)"
    R"("unread":true,"starred":false,"attachments":[{"name":"a.txt","size":3}])";

// Gives the first elements of a MailItem in array form, where the position decides the field:
// mail_array(2) is an empty account followed by uid 7. The argument must not exceed 16, the number
// of values in the table.
std::string mail_array(int elements) {
  const char* values[] = {R"("")",   "7",    R"("inbox")", R"("m")", R"("n")", R"("a")", R"("t")", R"("c")",
                          R"("s")", R"("p")", R"("b")",     "null",   R"("d")", "true",   "false",  "[]"};
  std::string out = "[";
  for (int i = 0; i < elements; ++i) {
    if (i) out += ",";
    out += values[i];
  }
  return out + "]";
}

}  // namespace

TEST(AccountConfigJson, ReadsObjectAndArrayForms) {
  auto a = account_from_text(account_json());
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->imap_port, 993);
  // account_json has no save_sent_copy; it reads as false and is written out explicitly all the
  // same.
  EXPECT_FALSE(a->save_sent_copy);
  std::string out;
  account_config_to_json(out, *a);
  EXPECT_EQ(out, R"({"id":"a@b.cn","name":"A","address":"a@b.cn","imap_host":"imap.b.cn","imap_port":993,)"
                 R"("smtp_host":"smtp.b.cn","smtp_port":465,"save_sent_copy":false})");

  // Unknown members, also a capitalised known name, are skipped and dropped.
  auto extra = account_from_text(R"({"password":"x","ID":{"deep":[1,2]},)" + account_json().substr(1));
  ASSERT_TRUE(extra) << extra.error();
  EXPECT_EQ(*extra, *a);

  auto seven = account_from_text(R"(["a@b.cn","A","a@b.cn","imap.b.cn",993,"smtp.b.cn",465])");
  ASSERT_TRUE(seven) << seven.error();
  // The array form may also stop before save_sent_copy, its last element.
  EXPECT_EQ(*seven, *a);
  auto eight = account_from_value(R"(["i","n","a","h",0,"s",65535,true])");
  ASSERT_TRUE(eight) << eight.error();
  // The largest port a u16 holds; the failure table has 65536 as the first one beyond it.
  EXPECT_EQ(eight->smtp_port, 65535);
  EXPECT_TRUE(eight->save_sent_copy);
}

TEST(AccountConfigJson, FailureTexts) {
  struct Case {
    std::string text;
    std::string error;  // without the position suffix
  };
  // Numbers are judged by how they are written: 993.0 and 9.93e2 are refused although their value
  // would fit, and minus zero counts as floating point. 18446744073709551616 is one more than a
  // u64 holds, so it is read as floating point as well and fails by type, while 65536 is still an
  // integer and fails by value.
  const Case cases[] = {
      {account_json("65536"), "invalid value: integer `65536`, expected u16"},
      {account_json("-1"), "invalid value: integer `-1`, expected u16"},
      {account_json("993.0"), "invalid type: floating point `993.0`, expected u16"},
      {account_json("9.93e2"), "invalid type: floating point `993.0`, expected u16"},
      {account_json("-0"), "invalid type: floating point `-0.0`, expected u16"},
      {account_json("18446744073709551616"), "invalid type: floating point `18446744073709552000.0`, expected u16"},
      {account_json(R"("993")"), R"(invalid type: string "993", expected u16)"},
      {account_json("[1]"), "invalid type: sequence, expected u16"},
      {account_json("{}"), "invalid type: map, expected u16"},
      {account_json("true"), "invalid type: boolean `true`, expected u16"},
      {R"({"save_sent_copy":null})", "invalid type: null, expected a boolean"},
      {R"({"name":null})", "invalid type: null, expected a string"},
      {R"({"id":"a","id":"a"})", "duplicate field `id`"},
      {R"({"ID":"a","name":"n","address":"a","imap_host":"h","imap_port":1,"smtp_host":"s","smtp_port":2})",
       "missing field `id`"},
      {R"({"id":"a","name":"n","address":"a","imap_host":"h","imap_port":1,"smtp_host":"s"})",
       "missing field `smtp_port`"},
      // A bad member is reported before a missing one.
      {R"({"imap_port":"x"})", R"(invalid type: string "x", expected u16)"},
      {R"(["a","n","a","h",1,"s"])", "invalid length 6, expected struct AccountConfig with 8 elements"},
      {"[]", "invalid length 0, expected struct AccountConfig with 8 elements"},
      {R"(["a","n","a","h",1,"s",2,true,1])", "trailing characters"},
      {R"(["a","n","a","h",1,"s",2,true,])", "trailing comma"},
      {R"("x")", R"(invalid type: string "x", expected struct AccountConfig)"},
      {"5", "invalid type: integer `5`, expected struct AccountConfig"},
      {R"("a\"b\\")", R"(invalid type: string "a\"b\\", expected struct AccountConfig)"},
  };
  for (const auto& c : cases) {
    auto r = account_from_text(c.text);
    ASSERT_FALSE(r) << c.text;
    // Including the words after the message in the comparison makes sure that the message ends
    // there, without fixing a line and column in each row.
    EXPECT_TRUE(r.error().starts_with(c.error + " at line ")) << c.text << "\n  got: " << r.error();
  }
}

TEST(AccountConfigJson, ParsedValueHasNoPositionAndItsOwnLengthRule) {
  auto long_array = account_from_value(R"(["a","n","a","h",1,"s",2,true,1])");
  ASSERT_FALSE(long_array);
  // The table above has the same nine elements failing with trailing characters, since reading
  // from text stops after the eighth. A parsed array knows its full length and reports that.
  EXPECT_EQ(long_array.error(), "invalid length 9, expected fewer elements in array");
  auto bad = account_from_value(account_json("70000"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid value: integer `70000`, expected u16");
  // Members of a parsed value are visited in ascending key order.
  auto order = account_from_value(R"({"smtp_port":"x","address":5})");
  ASSERT_FALSE(order);
  // address sorts before smtp_port, so its 5 is reported although the bad port comes first in the
  // text.
  EXPECT_EQ(order.error(), "invalid type: integer `5`, expected a string");
}

TEST(JsonText, PositionsAndSyntaxErrors) {
  struct Case {
    std::string text;
    std::string error;
    bool as_value = false;
  };
  // Lines count from 1, and the column is that of the byte where reading stopped: in the first row
  // the 1 is the seventh byte. At the end of the input it is the last byte read, which gives
  // column 0 for an empty text.
  const Case cases[] = {
      {R"({"id":1})", "invalid type: integer `1`, expected a string at line 1 column 7"},
      {"{\n  \"id\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 9"},
      {R"({"id":"a"} x)", "trailing characters at line 1 column 12", true},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"id":"a)", "EOF while parsing a string at line 1 column 8"},
      {R"({"id" "a"})", "expected `:` at line 1 column 7"},
      {R"({"id":"a",})", "trailing comma at line 1 column 11"},
      {R"({"id":tru})", "expected ident at line 1 column 10"},
      {R"({"id":01})", "invalid number at line 1 column 8"},
  };
  for (const auto& c : cases) {
    // Each row has to be a text that fails, since error() is read without testing the result
    // first.
    auto error = c.as_value ? json::parse_json(c.text).error() : account_from_text(c.text).error();
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(JsonText, NestingFailsAtTheLimit) {
  // 127 open brackets are the deepest nesting accepted. The next one fails as soon as it is read,
  // hence column 128 below.
  std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(json::parse_json(ok));
  std::string deep = std::string(128, '[') + std::string(128, ']');
  auto r = json::parse_json(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonText, NumbersAndStrings) {
  // The ends of the 64-bit ranges stay integers, while minus zero and the exponent form become
  // floating point. The two surrogate escapes have to be combined into one character.
  auto v = json::parse_json(R"([18446744073709551615, -9223372036854775808, -0, 1e2, "\u00e9\ud83d\ude00\/"])");
  ASSERT_TRUE(v) << v.error();
  EXPECT_TRUE((*v)[0].is_number_unsigned());
  EXPECT_TRUE((*v)[1].is_number_integer());
  EXPECT_TRUE((*v)[2].is_number_float());
  EXPECT_TRUE((*v)[3].is_number_float());
  EXPECT_EQ((*v)[4].get<std::string>(), "é😀/");
  // A repeated key in a parsed value: the last one wins.
  auto dup = json::parse_json(R"({"a":1,"a":2})");
  ASSERT_TRUE(dup);
  // Reading a record straight from text is stricter: there a repeated known member fails as a
  // duplicate field.
  EXPECT_EQ((*dup)["a"], 2);
  // In order: a byte that is not UTF-8, a raw control character, an unknown escape, half a
  // surrogate pair and a number too large for a double.
  for (std::string bad : {"\"\xff\"", "\"a\x01\"", "\"\\x\"", "\"\\ud800\"", "1e999"}) {
    EXPECT_FALSE(json::parse_json(bad)) << bad;
  }
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
  std::string out;
  // Control characters with a short escape use it and the others become four lowercase hex digits.
  // The slash, the byte 7F and the Chinese text go through unchanged.
  write_json_string(out, "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f中文");
  EXPECT_EQ(out, "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f中文\"");
}

TEST(JsonWriter, PrettyFormOfAnAccountList) {
  AccountConfig a{"a@b", "A", "a@b", "imap", 993, "smtp", 465, true};
  std::string out;
  // The 2 is the number of spaces per nesting level.
  JsonWriter w(out, 2);
  w.array(std::vector{a}, write_account_config);
  EXPECT_EQ(out,
            "[\n  {\n    \"id\": \"a@b\",\n    \"name\": \"A\",\n    \"address\": \"a@b\",\n    \"imap_host\": \"imap\",\n"
            "    \"imap_port\": 993,\n    \"smtp_host\": \"smtp\",\n    \"smtp_port\": 465,\n"
            "    \"save_sent_copy\": true\n  }\n]");
  std::string empty;
  JsonWriter(empty, 2).array(std::vector<AccountConfig>{}, write_account_config);
  // An empty list stays on one line even in the pretty form.
  EXPECT_EQ(empty, "[]");
}

TEST(MailItemJson, RoundTripKeepsEveryCharacter) {
  MailItem m;
  m.account = "a\"b";
  m.uid = 4294967295u;
  m.folder = "inbox";
  // The subject has characters the writer must escape, the body ones it leaves alone; both have to
  // come back unchanged.
  m.subject = "引号\" 反斜杠\\ 控制\x01\x1f 换行\r\n\t";
  m.body = "正文 /solidus \x7f";
  m.html = std::nullopt;
  m.unread = true;
  std::string out;
  mail_item_to_json(out, m);
  // An absent HTML text is written as null, not left out.
  EXPECT_NE(out.find(R"("html":null)"), std::string::npos);
  EXPECT_NE(out.find(R"("attachments":[])"), std::string::npos);
  auto back = mail_item_from_json_str(out);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, m);

  m.html = "<p>x</p>";
  // The largest u64 would be rounded if it passed through a double on the way.
  m.attachments = {{"附件.pdf", 18446744073709551615u}, {"", 0}};
  out.clear();
  mail_item_to_json(out, m);
  // White space around the record is accepted, unlike any other trailing text.
  back = mail_item_from_json_str(" \r\n" + out + " \n\t");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, m);
}

TEST(MailItemJson, DefaultsAndFailureTexts) {
  auto no_account_no_html = mail_item_from_json_str("{" + mail_members + "}");
  ASSERT_TRUE(no_account_no_html) << no_account_no_html.error();
  EXPECT_EQ(no_account_no_html->account, "");
  EXPECT_EQ(no_account_no_html->html, std::nullopt);
  EXPECT_EQ(no_account_no_html->attachments, (std::vector<AttachmentItem>{{"a.txt", 3}}));

  // Swaps the value of one member in the sample record. The 3 skips the two quotes and the colon
  // around the key. A plain value ends at the next comma or brace; attachments contains both, but
  // is the last member, so its value runs up to the closing brace. The key has to be one that
  // mail_members contains.
  auto with = [&](std::string_view key, std::string_view value) {
    std::string m = "{" + mail_members + "}";
    auto at = m.find("\"" + std::string(key) + "\":");
    auto start = at + key.size() + 3;
    auto end = key == "attachments" ? m.size() - 1 : m.find_first_of(",}", start);
    return m.substr(0, start) + std::string(value) + m.substr(end);
  };
  struct Case {
    std::string text;
    std::string error;
  };
  std::string without_date = "{" + mail_members + "}";
  // The comma goes with the member, so the rest remains valid JSON and only the missing field is
  // reported.
  without_date.replace(without_date.find(R"("date")"), std::string(R"("date":"2024-01-02T03:04:05+08:00",)").size(),
                       "");
  // Only the array form shows where a gap begins: 15 elements fail for want of attachments, and an
  // empty array is reported as length 1, not 0, because account at the front may be missing and
  // uid may not.
  const Case cases[] = {
      {without_date, "missing field `date`"},
      {"{" + mail_members + "}{}", "trailing characters"},
      {"{" + mail_members + "},", "trailing characters"},
      {"{" + mail_members + "} x", "trailing characters"},
      {with("uid", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {with("uid", "-1"), "invalid value: integer `-1`, expected u32"},
      {with("uid", "7.0"), "invalid type: floating point `7.0`, expected u32"},
      {with("unread", "1"), "invalid type: integer `1`, expected a boolean"},
      {"{" + mail_members + R"(,"html":5})", "invalid type: integer `5`, expected a string"},
      {with("attachments", R"("x")"), R"(invalid type: string "x", expected a sequence)"},
      {with("attachments", R"([{"name":"a","size":-1}])"), "invalid value: integer `-1`, expected u64"},
      {with("attachments", R"([{"name":"a"}])"), "missing field `size`"},
      {with("attachments", R"([{"size":1}])"), "missing field `name`"},
      {with("attachments", R"([{"name":"a","name":"b","size":1}])"), "duplicate field `name`"},
      {with("attachments", R"([[]])"), "invalid length 0, expected struct AttachmentItem with 2 elements"},
      {with("attachments", R"([["a"]])"), "invalid length 1, expected struct AttachmentItem with 2 elements"},
      {with("attachments", R"([["a",1,2]])"), "trailing characters"},
      {with("attachments", R"([["a",1,]])"), "trailing comma"},
      {with("attachments", "[5]"), "invalid type: integer `5`, expected struct AttachmentItem"},
      {R"({"uid":1,"uid":1})", "duplicate field `uid`"},
      {mail_array(15), "invalid length 15, expected struct MailItem with 16 elements"},
      {"[]", "invalid length 1, expected struct MailItem with 16 elements"},
      {mail_array(16).insert(mail_array(16).size() - 1, ",1"), "trailing characters"},
      {mail_array(16).insert(mail_array(16).size() - 1, ","), "trailing comma"},
      {"null", "invalid type: null, expected struct MailItem"},
  };
  for (const auto& c : cases) {
    auto r = mail_item_from_json_str(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_TRUE(r.error().starts_with(c.error + " at line 1 column ")) << c.text << "\n  got: " << r.error();
  }
  auto array = mail_item_from_json_str(mail_array(16));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->uid, 7u);
  EXPECT_EQ(array->html, std::nullopt);
}

TEST(OutMailJson, OptionalMembersAndDefaults) {
  const std::string base = R"("to":"a@b","cc":"","bcc":"","subject":"s","text":"t","attachments":[])";
  // Optional members read the same whether they are left out or null. accountId is an unknown
  // member and is skipped.
  for (std::string extra : {std::string(), std::string(R"(,"html":null,"in_reply_to":null,"forward":null,"draft_id":null)")}) {
    auto r = out_mail_from_text("{" + base + extra + R"(,"accountId":"ignored"})");
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->html || r->in_reply_to || r->forward || r->draft_id);
  }
  auto full = out_mail_from_text(
      "{" + base +
      R"(,"html":"","in_reply_to":"<m@x>","forward":{"folder":"inbox","uid":9,"x":1},"draft_id":"d1","attachments":[{"name":"a","data":"not base64!"},["b","QQ=="]]})");
  // "attachments" appears twice in this text; the parsed value keeps the last.
  ASSERT_TRUE(full) << full.error();
  // An empty HTML text is still present, unlike null or a missing member.
  EXPECT_EQ(full->html, std::string());
  EXPECT_EQ(full->forward, (ForwardRef{"inbox", 9}));
  // The reader passes the data on as text without decoding it, so a string that is not base64 is
  // accepted here. The second attachment is in array form.
  EXPECT_EQ(full->attachments, (std::vector<OutAttachment>{{"a", "not base64!"}, {"b", "QQ=="}}));

  auto array = out_mail_from_text(R"(["a","","","s","t",null,[],null,["sent",3],null])");
  ASSERT_TRUE(array) << array.error();
  // forward is the ninth of the ten elements and may itself be an array of folder and uid.
  EXPECT_EQ(array->forward, (ForwardRef{"sent", 3}));
}

TEST(OutMailJson, FailureTexts) {
  struct Case {
    std::string text;
    std::string error;
  };
  // attachments is left out on purpose: the first row needs it missing and the rows about other
  // members add their own.
  const std::string base = R"("to":"a","cc":"","bcc":"","subject":"s","text":"t")";
  // These records come from a parsed value, so nested arrays that are too long report their full
  // length. The nine-element row shows that the array form needs its tenth element, draft_id, even
  // though the object form can omit it.
  const Case cases[] = {
      {"{" + base + "}", "missing field `attachments`"},
      {"{}", "missing field `to`"},
      {"{" + base + R"(,"attachments":[],"forward":{"folder":"inbox"}})", "missing field `uid`"},
      {"{" + base + R"(,"attachments":[],"forward":{"uid":1}})", "missing field `folder`"},
      {"{" + base + R"(,"attachments":[],"forward":"x"})", R"(invalid type: string "x", expected struct ForwardRef)"},
      {"{" + base + R"(,"attachments":[],"forward":["inbox",1,2]})", "invalid length 3, expected fewer elements in array"},
      {"{" + base + R"(,"attachments":[],"forward":["inbox"]})", "invalid length 1, expected struct ForwardRef with 2 elements"},
      {"{" + base + R"(,"attachments":[["a"]]})", "invalid length 1, expected struct OutAttachment with 2 elements"},
      {"{" + base + R"(,"attachments":[["a","b","c"]]})", "invalid length 3, expected fewer elements in array"},
      {"{" + base + R"(,"attachments":[7]})", "invalid type: integer `7`, expected struct OutAttachment"},
      {"{" + base + R"(,"attachments":[],"forward":{"folder":"inbox","uid":4294967296}})",
       "invalid value: integer `4294967296`, expected u32"},
      // Keys are visited in ascending byte order: attachments before to.
      {R"({"to":5,"attachments":"x"})", R"(invalid type: string "x", expected a sequence)"},
      {R"(["a","","","s","t",null,[],null,null])", "invalid length 9, expected struct OutMail with 10 elements"},
      {R"(["a","","","s","t",null,[],null,null,null,1])", "invalid length 11, expected fewer elements in array"},
      {R"("x")", R"(invalid type: string "x", expected struct OutMail)"},
  };
  for (const auto& c : cases) {
    auto r = out_mail_from_text(c.text);
    ASSERT_FALSE(r) << c.text;
    // Without a position the whole text can be compared.
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

TEST(ArgumentValues, PlainReaders) {
  // Takes the parsed value without a check, so the argument must be valid JSON.
  auto v = [](std::string_view t) { return *json::parse_json(t); };
  EXPECT_EQ(u32_from_value(v("-1")).error(), "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(usize_from_value(v("-1")).error(), "invalid value: integer `-1`, expected usize");
  EXPECT_EQ(usize_from_value(v("1.5")).error(), "invalid type: floating point `1.5`, expected usize");
  EXPECT_EQ(string_from_value(v("null")).error(), "invalid type: null, expected a string");
  EXPECT_EQ(bool_from_value(v(R"("true")")).error(), R"(invalid type: string "true", expected a boolean)");
  // Null is accepted only by the optional reader; string_from_value refuses it above.
  EXPECT_EQ(*optional_string_from_value(v("null")), std::nullopt);
  EXPECT_EQ(*u64_from_value(v("18446744073709551615")), 18446744073709551615u);
}
