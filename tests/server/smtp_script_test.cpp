// The SMTP client against a scripted server, for the replies a real server
// will not give: each test checks the exact lines the client sent.
#include <gtest/gtest.h>

#include "scripted_smtp_server.hpp"
#include "builder/strict_base64.hpp"
#include "smtp/smtp_session.hpp"
#include "test_ca.hpp"

namespace tolvard {
namespace {

using smtp_test::ehlo_reply;
using smtp_test::ScriptedSmtpServer;
using After = smtp_test::ScriptStep::After;
using Lines = std::vector<std::string>;

const smtp_test::ScriptStep greeting{"220 scripted.test ESMTP\r\n"};
// The server starts its side of TLS right after this reply; the steps that follow are read and
// answered encrypted.
const smtp_test::ScriptStep starttls{"220 go ahead\r\n", After::StartTls};
const smtp_test::ScriptStep auth_ok{"235 ok\r\n"};

class SmtpScriptTest : public ::testing::Test {
 protected:
  // One CA serves the whole suite, and trusting it before the first session lets each server's
  // certificate verify.
  static void SetUpTestSuite() {
    ca_ = new lab::TestCa();
    ca_->trust_in_this_process();
  }
  static void TearDownTestSuite() { delete ca_; }

  SmtpSettings settings(std::uint16_t port, SmtpTlsMode mode = SmtpTlsMode::StartTlsRequired) {
    AccountConfig account;
    account.address = "alice@tolvard.test";
    account.smtp_host = "localhost";
    account.smtp_port = port;
    auto s = smtp_transport_for(account, "pw");
    EXPECT_TRUE(s);
    s->tls_mode = mode;
    return *s;
  }
  static std::vector<smtp_test::ScriptStep> opened(std::vector<std::string> extensions,
                                                   std::vector<smtp_test::ScriptStep> rest) {
    return smtp_test::opened_script(std::move(extensions), rest);
  }
  static Lines opening_lines() { return smtp_test::opened_lines("alice@tolvard.test", "pw"); }
  static Lines plus(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  static lab::TestCa* ca_;
};
lab::TestCa* SmtpScriptTest::ca_ = nullptr;

// Openings that fail, each with the client's error and the lines sent.
TEST_F(SmtpScriptTest, OpeningFailures) {
  const std::string prompt_user = encode_base64("Username:");
  struct Case {
    const char* name;
    smtp_test::ScriptStep greeting;
    std::vector<smtp_test::ScriptStep> steps;
    std::string error;
    // The lines in order; no row lists a QUIT, as the client leaves a session that failed to open
    // without one.
    Lines sent;
  };
  // Each braced item in a row's list is one step, matched to one client command. `250 injected`
  // leaves in the same write as the STARTTLS reply: it arrives unencrypted and must not pass for
  // the answer to the second EHLO. The 421 row shows how a multi-line error is joined: `busy` and
  // `try later` become `busy try later`.
  std::vector<Case> cases = {
      {"no STARTTLS", greeting, {{ehlo_reply({"AUTH PLAIN LOGIN", "8BITMIME"})}},
       "internal client error: STARTTLS is not supported on this server", {"EHLO [127.0.0.1]"}},
      {"bytes waiting after the STARTTLS reply", greeting,
       {{ehlo_reply({"STARTTLS"})}, {"220 go ahead\r\n250 injected\r\n", After::StartTls}},
       "response error: unexpected data after the STARTTLS reply", {"EHLO [127.0.0.1]", "STARTTLS"}},
      {"only XOAUTH2", greeting, {{ehlo_reply({"STARTTLS"})}, starttls, {ehlo_reply({"AUTH XOAUTH2"})}},
       "internal client error: No compatible authentication mechanism was found",
       {"EHLO [127.0.0.1]", "STARTTLS", "EHLO [127.0.0.1]"}},
      {"no AUTH at all", greeting, {{ehlo_reply({"STARTTLS"})}, starttls, {ehlo_reply({"8BITMIME"})}},
       "internal client error: No compatible authentication mechanism was found",
       {"EHLO [127.0.0.1]", "STARTTLS", "EHLO [127.0.0.1]"}},
      {"LOGIN prompt outside the table", greeting,
       {{ehlo_reply({"STARTTLS"})}, starttls, {ehlo_reply({"AUTH LOGIN"})},
        {"334 " + encode_base64("Login name:") + "\r\n"}},
       "internal client error: Unrecognized challenge",
       {"EHLO [127.0.0.1]", "STARTTLS", "EHLO [127.0.0.1]", "AUTH LOGIN"}},
      {"greeting refused", {"554 go away\r\n"}, {}, "permanent error (554): go away", {}},
      {"EHLO answered 421", greeting, {{"421-busy\r\n421 try later\r\n"}}, "transient error (421): busy try later",
       {"EHLO [127.0.0.1]"}},
      {"reply over 100000 bytes", greeting, {{"250-" + std::string(100'000, 'x') + "\r\n250 ok\r\n"}},
       "response error: SMTP response too large", {"EHLO [127.0.0.1]"}},
      {"connection dropped inside a reply", greeting, {{"250-scripted.test\r\n250-STARTTLS\r\n250-AU", After::Close}},
       "response error: incomplete response", {"EHLO [127.0.0.1]"}},
      {"dropped before the greeting ends", {"220-scripted\r\n", After::Close}, {}, "response error: incomplete response", {}},
      {"malformed reply", greeting, {{"hello there\r\n"}},
       "response error: reply line does not start with a three-digit code", {"EHLO [127.0.0.1]"}},
      {"AUTH refused", greeting,
       {{ehlo_reply({"STARTTLS"})}, starttls, {ehlo_reply({"AUTH PLAIN"})}, {"535 5.7.8 bad credentials\r\n"}},
       "permanent error (535): 5.7.8 bad credentials", opening_lines()},
  };
  // A tenth LOGIN prompt ends the exchange.
  Case many{"ten prompts", greeting, {{ehlo_reply({"STARTTLS"})}, starttls, {ehlo_reply({"AUTH LOGIN"})}},
            "response error: Unexpected number of challenges",
            {"EHLO [127.0.0.1]", "STARTTLS", "EHLO [127.0.0.1]", "AUTH LOGIN"}};
  // The server sends ten prompts and the client answers nine: i = 0 to 8 each add a user name to
  // `sent`, while the prompt at i = 9 adds none and brings the error. With the four opening lines
  // that makes 13.
  for (int i = 0; i < 10; ++i) {
    many.steps.push_back({"334 " + prompt_user + "\r\n"});
    if (i < 9) many.sent.push_back(encode_base64("alice@tolvard.test"));
  }
  cases.push_back(many);

  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSmtpServer server(*ca_, c.greeting, c.steps);
    auto session = open_smtp_session(settings(server.port()));
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().text(), c.error);
    EXPECT_EQ(server.received(), c.sent);
  }
}

TEST_F(SmtpScriptTest, LoginAnswersEveryKnownPromptWhateverItsCase) {
  const std::string user = encode_base64("alice@tolvard.test"), pass = encode_base64("pw");
  // Prompts must match without regard to case, a trailing colon or a trailing NUL. The last pair
  // gives its lengths, 9 + 1 and 8 + 1, since a plain literal would end at the NUL and lose it.
  for (auto [u, p] : {std::pair<std::string, std::string>{"Username:", "Password:"}, {"username", "PASSWORD"},
                      {"User Name", "password:"}, {std::string("User Name\0", 10), std::string("Password\0", 9)}}) {
    SCOPED_TRACE(u);
    ScriptedSmtpServer server(*ca_, greeting,
                              {{ehlo_reply({"STARTTLS"})}, starttls, {ehlo_reply({"AUTH LOGIN XOAUTH2"})},
                               {"334 " + encode_base64(u) + "\r\n"}, {"334 " + encode_base64(p) + "\r\n"},
                               auth_ok});
    auto session = open_smtp_session(settings(server.port()));
    ASSERT_TRUE(session) << session.error().text();
    // Ends the session with the QUIT expected below; the server answers it past the script, so no
    // step is needed.
    smtp_abort(*session);
    EXPECT_EQ(server.received(),
              (Lines{"EHLO [127.0.0.1]", "STARTTLS", "EHLO [127.0.0.1]", "AUTH LOGIN", user, pass, "QUIT"}));
  }
}

TEST_F(SmtpScriptTest, PlainIsPreferredAndImplicitTlsSkipsStartTls) {
  // The script has a single EHLO and no STARTTLS step, and the final `true` puts the server's TLS
  // before its greeting. LOGIN is listed first, so taking PLAIN is the client's preference and not
  // the server's order.
  ScriptedSmtpServer server(*ca_, greeting, {{ehlo_reply({"AUTH LOGIN PLAIN"})}, auth_ok}, true);
  auto session = open_smtp_session(settings(server.port(), SmtpTlsMode::ImplicitTls));
  ASSERT_TRUE(session) << session.error().text();
  smtp_abort(*session);
  EXPECT_EQ(server.received(), (Lines{"EHLO [127.0.0.1]", opening_lines().back(), "QUIT"}));
}

TEST_F(SmtpScriptTest, SendFailures) {
  // The common start of three rows: the sender and two of the three recipients. When carol is
  // refused the client stops there and does not try dave.
  const Lines envelope3 = {"MAIL FROM:<alice@tolvard.test>", "RCPT TO:<bob@tolvard.test>",
                           "RCPT TO:<carol@tolvard.test>"};
  struct Case {
    const char* name;
    std::vector<smtp_test::ScriptStep> rest;
    std::string error;
    Lines sent;
  };
  // The steps answer MAIL FROM, then each RCPT TO, then DATA, then the message block. One refused
  // recipient fails the whole send. A 250 to DATA is no leave to send the text, so that row shows
  // no message line; a 354 after the block is an error, since it does not report acceptance. Each
  // row ends with QUIT, answered past the script.
  const std::vector<Case> cases = {
      {"second recipient refused", {{"250 ok\r\n"}, {"250 ok\r\n"}, {"550 5.1.1 carol: no such user\r\n"}},
       "permanent error (550): 5.1.1 carol: no such user", plus(envelope3, {"QUIT"})},
      {"DATA answered 250", {{"250 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"250 data?\r\n"}},
       "response error: unexpected reply code 250",
       plus(envelope3, {"RCPT TO:<dave@tolvard.test>", "DATA", "QUIT"})},
      {"sender deferred", {{"451 4.3.0 try again\r\n"}}, "transient error (451): 4.3.0 try again",
       {"MAIL FROM:<alice@tolvard.test>", "QUIT"}},
      {"final reply 354", {{"250 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"250 ok\r\n"}, {"354 go\r\n"},
                           {"354 again\r\n", After::Nothing, true}},
       "response error: unexpected reply code 354",
       plus(envelope3, {"RCPT TO:<dave@tolvard.test>", "DATA", "hi", ".", "QUIT"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSmtpServer server(*ca_, greeting, opened({}, c.rest));
    auto session = open_smtp_session(settings(server.port()));
    ASSERT_TRUE(session) << session.error().text();
    auto sent = smtp_send(*session, {"alice@tolvard.test", {"bob@tolvard.test", "carol@tolvard.test", "dave@tolvard.test"}},
                          "hi\r\n");
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().text(), c.error);
    EXPECT_EQ(server.received(), plus(opening_lines(), c.sent));
  }
}

// SMTPUTF8 and 8BITMIME are decided before anything is written.
TEST_F(SmtpScriptTest, MailParameters) {
  struct Case {
    const char* name;
    std::vector<std::string> extensions;
    std::string recipient, message;
    std::string error;  // empty: sent, MAIL FROM line below
    // Empty together with an error: refused before any line was written, so not even QUIT is sent.
    // Set together with an error: MAIL FROM went out and a later command was refused.
    std::string mail_from;
  };
  // The header part is 14 bytes in both: 10 for `Subject: x` and two CRLFs. The checks below cut
  // the body out by that number.
  const std::string ascii = "Subject: x\r\n\r\nplain\r\n", eight_bit = "Subject: x\r\n\r\n\xe4\xbd\xa0\r\n";
  // The recipient literal is split after \xb6 because the `b` that follows is a hex digit and
  // would join the escape. In the line-break row the address would turn one RCPT TO into two
  // commands, so the client refuses it; MAIL FROM was sent by then.
  const std::vector<Case> cases = {
      {"ascii", {}, "bob@tolvard.test", ascii, "", "MAIL FROM:<alice@tolvard.test>"},
      {"8-bit body", {"8BITMIME"}, "bob@tolvard.test", eight_bit, "", "MAIL FROM:<alice@tolvard.test> BODY=8BITMIME"},
      {"both", {"8BITMIME", "SMTPUTF8"}, "b\xc3\xb6" "b@tolvard.test", eight_bit, "",
       "MAIL FROM:<alice@tolvard.test> SMTPUTF8 BODY=8BITMIME"},
      {"non-ascii recipient without SMTPUTF8", {"8BITMIME"}, "b\xc3\xb6" "b@tolvard.test", ascii,
       "internal client error: Envelope contains non-ascii chars but server does not support SMTPUTF8", ""},
      {"8-bit body without 8BITMIME", {"SMTPUTF8"}, "bob@tolvard.test", eight_bit,
       "internal client error: Message contains non-ascii chars but server does not support 8BITMIME", ""},
      {"line break in an address", {}, "bob@tolvard.test>\r\nRSET", ascii,
       "internal client error: the command is not a single line", "MAIL FROM:<alice@tolvard.test>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One script fits all rows: replies to MAIL FROM, RCPT TO, DATA and the message. Rows that
    // fail leave its later steps unused.
    ScriptedSmtpServer server(*ca_, greeting,
                              opened(c.extensions, {{"250 ok\r\n"}, {"250 ok\r\n"}, {"354 go\r\n"},
                                                    {"250 queued\r\n", After::Nothing, true}}));
    auto session = open_smtp_session(settings(server.port()));
    ASSERT_TRUE(session) << session.error().text();
    auto sent = smtp_send(*session, {"alice@tolvard.test", {c.recipient}}, c.message);
    Lines expected = opening_lines();
    if (c.error.empty()) {
      ASSERT_TRUE(sent) << sent.error().text();
      for (std::string line : {c.mail_from, "RCPT TO:<" + c.recipient + ">", std::string("DATA")})
        expected.push_back(line);
      // Drops the 14 header bytes and the final CRLF: for `ascii`, 21 - 16 = 5 bytes, `plain`. The
      // QUIT shows that smtp_send ends the session itself, as the test makes no other call.
      for (std::string line : {std::string("Subject: x"), std::string(), c.message.substr(14, c.message.size() - 16),
                               std::string("."), std::string("QUIT")})
        expected.push_back(line);
    } else {
      ASSERT_FALSE(sent);
      EXPECT_EQ(sent.error().text(), c.error);
      if (!c.mail_from.empty()) expected.insert(expected.end(), {c.mail_from, "QUIT"});
    }
    EXPECT_EQ(server.received(), expected);
  }
}

TEST_F(SmtpScriptTest, TransportFailures) {
  {  // TLS expected from the first byte, plain text found
    ScriptedSmtpServer server(*ca_, greeting, {});
    auto session = open_smtp_session(settings(server.port(), SmtpTlsMode::ImplicitTls));
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().kind, SmtpErrorKind::Tls);
    EXPECT_TRUE(session.error().text().starts_with("tls error: ")) << session.error().text();
  }
  {  // a server that never greets
    // An empty greeting sends no bytes, and the server then waits for a command, so both sides are
    // silent until the client's limit.
    ScriptedSmtpServer server(*ca_, {""}, {});
    auto s = settings(server.port());
    s.timeout = std::chrono::milliseconds(300);
    auto session = open_smtp_session(s);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().text(), "network error: Connection timed out (os error 110)");
  }
  {  // nothing listens
    // The port belonged to a server that has just been destroyed, so it is a valid number with no
    // listener behind it.
    std::uint16_t port;
    { ScriptedSmtpServer gone(*ca_, {""}, {}); port = gone.port(); }
    auto session = open_smtp_session(settings(port));
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().text(), "Connection error: Connection refused (os error 111)");
  }
}

TEST_F(SmtpScriptTest, DotStuffingAndEndMarker) {
  // A dot is doubled at the start of the text and after CRLF, a lone LF or a lone CR, so none of
  // these can make a dot line look like the end marker. Other bytes stay as they are: in the last
  // row `..y` becomes `...y` and its bare LF remains. Text without a final CRLF gains one before
  // the marker, and empty text gives the marker alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ".\r\n"},
      {"a\r\n", "a\r\n.\r\n"},
      {"a", "a\r\n.\r\n"},
      {".\r\n", "..\r\n.\r\n"},
      {"x\r\n.\r\n..y\n.z\r.", "x\r\n..\r\n...y\n..z\r..\r\n.\r\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(smtp_data_block(in), out) << in;
}

}  // namespace
}  // namespace tolvard
