// The response parser and tokenizer on server bytes, including hostile ones,
// and the quoting rule of command arguments.
#include <gtest/gtest.h>

#include "imap/errors.hpp"
#include "imap/quote.hpp"
#include "imap/response_parser.hpp"

namespace tolvard::imap {
namespace {

// Feeds fixed server bytes to parse_response and fixed strings to quote_string, with no connection
// and no state shared between tests. Input that must be accepted goes through parsed_as, which
// checks the kind of response and hands back its fields for comparison. Input that must be refused
// goes to parse_response directly, and its error is compared with kParseError for broken grammar
// or kNotUtf8 for bad text. The expected values thus fix how literals, quoting, NIL and letter
// case are read.
template <class T>
T parsed_as(std::string_view raw) {
  auto r = parse_response(raw);
  EXPECT_TRUE(r) << raw << ": " << r.error();
  // Both failures are non-fatal, since a function that returns a value cannot use ASSERT. The
  // caller goes on with an empty T, so it must still check sizes and pointers before reading
  // through them.
  if (!r || !std::holds_alternative<T>(*r)) {
    ADD_FAILURE() << "unexpected kind for " << raw;
    return T{};
  }
  return std::get<T>(*r);
}

TEST(ResponseParser, FetchWithLiteralFlagsUidAndSkippedItems) {
  // The literal is 15 bytes: 11 for "Subject: a)" and 4 for the two line ends. Its ")" is data, so
  // only the one after the literal closes the FETCH list.
  std::string raw =
      "* 12 FETCH (UID 4021 FLAGS (\\Seen $Forwarded) INTERNALDATE \"01-Jan-2026 10:00:00 +0000\" "
      "BODYSTRUCTURE ((\"text\" \"plain\" (\"charset\" \"utf-8\") NIL NIL \"7bit\" 5 1)(\"x\" \"y\" NIL "
      "NIL NIL \"base64\" 8) \"mixed\") BODY[] {15}\r\nSubject: a)\r\n\r\n)\r\n";
  auto f = parsed_as<FetchResponse>(raw);
  EXPECT_EQ(f.sequence, 12u);
  EXPECT_EQ(f.uid, 4021u);
  ASSERT_TRUE(f.flags);
  EXPECT_EQ(*f.flags, (std::vector<std::string>{"\\Seen", "$Forwarded"}));
  ASSERT_NE(f.whole_message(), nullptr);
  EXPECT_EQ(*f.whole_message(), "Subject: a)\r\n\r\n");
}

TEST(ResponseParser, WholeMessageIgnoresSectionsPartialsAndNil) {
  auto f = parsed_as<FetchResponse>(
      "* 1 FETCH (BODY[HEADER.FIELDS (FROM TO)] {2}\r\nab BODY[]<0> \"cd\" BODY[] NIL "
      "RFC822 \"whole\")\r\n");
  // All four bodies are kept in the order sent, but only the last is a whole message: the first
  // has a section, the second is partial and the third is NIL. RFC822 counts the same as BODY[].
  ASSERT_EQ(f.bodies.size(), 4u);
  EXPECT_EQ(f.bodies[0].section, "HEADER.FIELDS (FROM TO)");
  EXPECT_TRUE(f.bodies[1].partial);
  EXPECT_FALSE(f.bodies[2].data);
  ASSERT_NE(f.whole_message(), nullptr);
  EXPECT_EQ(*f.whole_message(), "whole");

  // A NIL body gives a null pointer, not an empty message, and the uid beside it is still read.
  auto nil = parsed_as<FetchResponse>("* 2 FETCH (UID 9 BODY[] NIL)\r\n");
  EXPECT_EQ(nil.uid, 9u);
  EXPECT_EQ(nil.whole_message(), nullptr);
}

TEST(ResponseParser, ListNamesAsAtomQuotedAndLiteral) {
  auto atom = parsed_as<ListResponse>("* LIST (\\HasNoChildren \\Sent) \"/\" Sent\r\n");
  EXPECT_EQ(atom.attributes, (std::vector<std::string>{"\\HasNoChildren", "\\Sent"}));
  EXPECT_EQ(atom.delimiter, "/");
  EXPECT_EQ(atom.name, "Sent");

  // The backslash escapes are undone, so the name ends in a single backslash. A NIL delimiter is
  // an empty optional, which differs from an empty string.
  auto quoted = parsed_as<ListResponse>("* LIST () NIL \"My \\\"Box\\\\\"\r\n");
  EXPECT_FALSE(quoted.delimiter);
  EXPECT_EQ(quoted.name, "My \"Box\\");

  // A literal counts bytes, not characters: the two Chinese characters take 6, the quote and the x
  // one each, 8 in all. The quote inside needs no escape.
  auto literal = parsed_as<ListResponse>("* LIST (\\Drafts) \".\" {8}\r\n草稿\"x\r\n");
  EXPECT_EQ(literal.name, "草稿\"x");

  // Brackets are atom characters; Dovecot sends such names unquoted.
  EXPECT_EQ(parsed_as<ListResponse>("* LIST (\\HasNoChildren) \".\" a[b\r\n").name, "a[b");
  EXPECT_EQ(parsed_as<ListResponse>("* LIST (\\HasNoChildren) \".\" x]y\r\n").name, "x]y");
}

TEST(ResponseParser, StatusLinesCodesAndCounts) {
  auto done = parsed_as<StatusResponse>("a1 OK [CAPABILITY IMAP4rev1 ID IDLE] Logged in\r\n");
  EXPECT_EQ(done.tag, "a1");
  EXPECT_EQ(done.status, Status::Ok);
  EXPECT_EQ(done.code, "CAPABILITY IMAP4rev1 ID IDLE");
  EXPECT_EQ(done.text, "Logged in");

  // The status word is matched in any letter case.
  auto no = parsed_as<StatusResponse>("a7 no Mailbox doesn't exist: Nope\r\n");
  EXPECT_EQ(no.status, Status::No);
  EXPECT_EQ(no.text, "Mailbox doesn't exist: Nope");

  auto bare = parsed_as<StatusResponse>("a2 OK\r\n");
  EXPECT_EQ(bare.text, "");

  // An empty tag marks an untagged status. BYE is accepted only in this form; "a1 BYE no" is among
  // the malformed cases below.
  auto bye = parsed_as<StatusResponse>("* BYE shutting down\r\n");
  EXPECT_TRUE(bye.tag.empty());
  EXPECT_EQ(bye.status, Status::Bye);

  auto exists = parsed_as<CountResponse>("* 150 EXISTS\r\n");
  EXPECT_EQ(exists.kind, CountResponse::Exists);
  EXPECT_EQ(exists.number, 150u);

  // Names keep the case the server sent, so a lookup has to ignore case itself.
  auto caps = parsed_as<CapabilityResponse>("* CAPABILITY IMAP4rev1 move uidplus AUTH=PLAIN\r\n");
  EXPECT_EQ(caps.names, (std::vector<std::string>{"IMAP4rev1", "move", "uidplus", "AUTH=PLAIN"}));

  auto search = parsed_as<SearchResponse>("* SEARCH 12 40 41\r\n");
  EXPECT_EQ(search.numbers, (std::vector<std::uint32_t>{12, 40, 41}));
  // A search without hits is a valid reply with an empty list, not a fault.
  EXPECT_TRUE(parsed_as<SearchResponse>("* SEARCH\r\n").numbers.empty());

  EXPECT_EQ(parsed_as<Continuation>("+ Ready for literal data\r\n").text, "Ready for literal data");
  EXPECT_EQ(parsed_as<OtherUntagged>("* FLAGS (\\Answered \\Seen)\r\n").keyword, "FLAGS");
}

TEST(ResponseParser, PersonalNamespaces) {
  auto one = parsed_as<NamespaceResponse>("* NAMESPACE ((\"INBOX.\" \".\")) NIL NIL\r\n");
  ASSERT_EQ(one.personal.size(), 1u);
  EXPECT_EQ(one.personal[0].prefix, "INBOX.");
  EXPECT_EQ(one.personal[0].delimiter, ".");
  // Only the first of the three groups fills personal. The X-PARAM extension is skipped, and the
  // "#shared/" entry of the third group must not show up.
  auto two = parsed_as<NamespaceResponse>(
      "* namespace ((\"\" \"/\")(\"#mh/\" NIL \"X-PARAM\" (\"a\" \"b\"))) NIL ((\"#shared/\" \"/\"))\r\n");
  ASSERT_EQ(two.personal.size(), 2u);
  EXPECT_EQ(two.personal[1].prefix, "#mh/");
  EXPECT_EQ(two.personal[1].delimiter, std::nullopt);
  EXPECT_TRUE(parsed_as<NamespaceResponse>("* NAMESPACE NIL NIL NIL\r\n").personal.empty());
}

TEST(ResponseParser, MalformedInputIsAnErrorNeverACrash) {
  // Besides cut-off and misplaced syntax, the table holds numbers out of range: the uid
  // 99999999999 is above the 32-bit limit of 4294967295, and {10} asks for more than the 8 bytes
  // that follow it. The long run of parentheses must end in an error, not in an exhausted stack.
  const char* cases[] = {
      "",
      "\r\n",
      "a1\r\n",
      "a1 MAYBE fine\r\n",
      "a1 BYE no\r\n",
      "* 3 FETCH (UID\r\n",
      "* 3 FETCH (UID x)\r\n",
      "* 3 FETCH (UID 99999999999)\r\n",
      "* 3 FETCH (FLAGS (\\Seen)\r\n",
      "* 3 FETCH (BODY[] {10}\r\nshort)\r\n",
      "* 3 FETCH (BODY[] {99999999999999999999999}\r\n",
      "* 3 FETCH (BODY[] {}\r\n",
      "* 3 FETCH (BODY[ \"x\")\r\n",
      "* 3 FETCH (BODY[] \"unterminated)\r\n",
      "* 3 FETCH (BODY[] \"bad\r\nquote\")\r\n",
      "* 3 FETCH (X (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
      "((((((()))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))\r\n",
      "* 3 FETCH (X (\r\n",
      "* LIST (\\Sent \"/\" Sent\r\n",
      "* LIST (\\Sent) \"/\"\r\n",
      "* SEARCH 1 x\r\n",
      "* NAMESPACE ((INBOX \".\")) NIL NIL\r\n",
      "* NAMESPACE ((\"INBOX.\" \".\") NIL NIL\r\n",
      "* NAMESPACE (\"INBOX.\") NIL NIL\r\n",
      "a1 OK [UNCLOSED code\r\n",
      "\"quoted tag\" OK\r\n",
  };
  for (const char* raw : cases) {
    auto r = parse_response(raw);
    ASSERT_FALSE(r) << "accepted: " << raw;
    EXPECT_EQ(r.error(), kParseError) << raw;
  }
}

TEST(ResponseParser, TextThatMustBeUtf8) {
  // The grammar of these lines is sound, so the error must be kNotUtf8 and not kParseError. C0 AF
  // is an overlong form of "/", which a lax decoder would let through.
  for (const char* raw : {"* LIST () \"/\" \"\xC9t\xE9\"\r\n", "a1 NO \xff\xfe\r\n",
                          "* CAPABILITY IMAP4rev1 \xC0\xAF\r\n"}) {
    auto r = parse_response(raw);
    ASSERT_FALSE(r) << raw;
    EXPECT_EQ(r.error(), kNotUtf8);
  }
  EXPECT_TRUE(parse_response("* LIST () \"/\" \"已发送 ✓ 𝄞\"\r\n"));
}

TEST(Quote, EscapesAndRefusals) {
  // A backslash and a quote each gain one backslash, so the two-character input \" becomes six
  // characters with the outer quotes. Other text, such as Chinese, passes unchanged.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"INBOX", "\"INBOX\""},
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"\\\"", "\"\\\\\\\"\""},
      {"密码 x", "\"密码 x\""},
  };
  for (const auto& c : cases) {
    auto q = quote_string(c.in);
    ASSERT_TRUE(q) << c.in;
    EXPECT_EQ(*q, c.out);
  }
  // A line break would end the command early and cannot be escaped in a quoted string, so it is
  // refused. The error ends with the raw character itself.
  EXPECT_EQ(quote_string("pass\nword").error(), "Invalid character in input: \n");
  EXPECT_EQ(quote_string("pass\rword").error(), "Invalid character in input: \r");
}

}  // namespace
}  // namespace tolvard::imap
