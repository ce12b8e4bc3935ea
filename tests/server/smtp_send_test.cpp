// Sending and the connection test against the lab's Postfix and Dovecot;
// a scripted SMTP server only for NOOP and QUIT replies Postfix never gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include <fmt/format.h>

#include "drafts.hpp"
#include "mime/attachment_contents.hpp"
#include "scripted_smtp_server.hpp"
#include "send_mail.hpp"
#include "builder/strict_base64.hpp"
#include "exim_lab.hpp"
#include "mail_lab.hpp"

namespace tolvard {
namespace {

using namespace smtp_test;
using namespace lab;
using After = ScriptStep::After;

// A message to forward: a named attachment, one whose file name is empty
// and one without any name.
const std::string original =
    "From: Carol <carol@tolvard.test>\r\nTo: alice@tolvard.test\r\nSubject: original\r\n"
    "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
    "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nsee attached\r\n"
    "--b1\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "JVBERi0xLjQK\r\n"
    "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nAAEC\r\n"
    "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nAwQF\r\n"
    "--b1--\r\n";

// The Message-ID comes from draft_message_id(id), the link between a stored draft and
// OutMail::draft_id. The tests search Drafts for that same string to tell which drafts are left.
std::string draft(const std::string& id) {
  return "From: alice@tolvard.test\r\nTo: bob@tolvard.test\r\nSubject: draft\r\nMessage-ID: " +
         draft_message_id(id) + "\r\n\r\nunfinished\r\n";
}

// Expects LF line ends, as the lab's Maildir files have; the result starts with the blank line
// itself. A message without a blank line gives an empty string.
std::string body_of(const std::string& message) {
  const std::size_t at = message.find("\n\n");
  return at == std::string::npos ? std::string() : message.substr(at);
}

// Keeps the newline of the last header, so that line can be matched whole too. Without a blank
// line, npos + 1 wraps to 0 and the result is empty.
std::string headers_of(const std::string& message) { return message.substr(0, message.find("\n\n") + 1); }

// The added newline lets the very first header match. The whole line has to be equal, so
// "original" is not found in a message with the subject "Fwd: original".
bool has_subject(const std::string& message, const std::string& subject) {
  return ("\n" + headers_of(message)).find("\nSubject: " + subject + "\n") != std::string::npos;
}

// Unlike header_values(), this heeds the case of the name. The newline before the name keeps "Cc"
// from matching inside "Bcc:".
bool has_header(const std::string& message, const std::string& name) {
  const std::string head = "\n" + headers_of(message);
  return head.find("\n" + name + ":") != std::string::npos;
}

// Every value of the header, whatever the case of its name.
std::vector<std::string> header_values(const std::string& message, const std::string& name) {
  std::vector<std::string> values;
  // With multiline, ^ and $ match at each line, so a repeated header gives one value per
  // occurrence. The name goes into the pattern unescaped, so it must hold no regex characters.
  const std::regex line("^" + name + ":[ \t]*(.*?)\r?$", std::regex::icase | std::regex::multiline);
  const std::string head = headers_of(message);
  for (std::sregex_iterator it(head.begin(), head.end(), line), end; it != end; ++it) values.push_back((*it)[1]);
  return values;
}

// One lab serves the whole suite, so mail left by one test is still there in the next. That is why
// tests pick subjects of their own and mostly compare counts taken before and after a send.
class SmtpSendTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lab_ = new MailLab();
    // Exim is built on the CA and the Dovecot of lab_, so lab_ has to exist first and be deleted
    // last.
    exim_ = new EximLab(lab_->ca, *lab_->dovecot, MailLab::users());
  }
  static void TearDownTestSuite() {
    delete exim_;
    delete lab_;
  }

  static OutMail mail(const std::string& subject) {
    OutMail out;
    out.to = bob;
    out.subject = subject;
    // A line holding a lone dot ends the DATA phase of SMTP unless the client doubles the dot, so
    // the text carries that case.
    out.text = "hello\n.\nbye";
    return out;
  }
  static std::size_t count(const std::string& user, const std::string& mailbox = "INBOX") {
    return lab_->dovecot->messages(user, mailbox).size();
  }
  // The message with this subject, once it has arrived (empty after 20 s).
  static std::string delivered(const std::string& user, const std::string& subject,
                               const std::string& mailbox = "INBOX") {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(20);
    for (;;) {
      // The mailbox is read before the clock is checked, so there is one last look after the final
      // sleep. Polling is needed because an MTA accepts a message before it delivers it.
      for (const auto& m : lab_->dovecot->messages(user, mailbox))
        if (has_subject(m.content, subject)) return m.content;
      if (steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(milliseconds(50));
    }
    // ADD_FAILURE does not leave the test: the caller goes on with an empty string, and the
    // Postfix log is already in the output.
    ADD_FAILURE() << subject << " never reached " << user << " " << mailbox << "\n" << lab_->postfix->log();
    return {};
  }
  // The message with this subject as IMAP hands it out, CRs dropped.
  static std::string over_imap(const std::string& user, const std::string& pass, const std::string& subject) {
    // Only the address is replaced; the IMAP host and port stay those of the lab's account.
    AccountConfig account = lab_->account(false);
    account.address = user;
    auto session = connect_imap(account, pass);
    // ASSERT_TRUE cannot be used in a function that returns a value, hence the EXPECT followed by
    // an explicit return.
    EXPECT_TRUE(session) << session.error();
    if (!session) return {};
    EXPECT_TRUE(session->select("INBOX"));
    // PEEK fetches the message without setting its \Seen flag, so reading here does not change the
    // mailbox.
    auto fetched = session->fetch("1:*", "BODY.PEEK[]");
    session->logout();
    EXPECT_TRUE(fetched) << fetched.error();
    if (fetched)
      for (const auto& f : *fetched) {
        if (!f.whole_message()) continue;
        // In the lab's Maildir form, with LF line ends, to compare with it.
        std::string text;
        for (char c : *f.whole_message())
          if (c != '\r') text += c;
        if (has_subject(text, subject)) return text;
      }
    ADD_FAILURE() << subject << " not in " << user << "'s INBOX over IMAP";
    return {};
  }
  static std::uint16_t closed_port() {
    // The server exists only inside the inner block. Its port is returned after it has gone, and
    // the callers count on a connection there being refused.
    std::uint16_t port;
    { ScriptedSmtpServer gone(lab_->ca, {""}, {}); port = gone.port(); }
    return port;
  }
  static MailLab* lab_;
  static EximLab* exim_;
};
MailLab* SmtpSendTest::lab_ = nullptr;
EximLab* SmtpSendTest::exim_ = nullptr;

// The account wants a sent copy and each blank message names a draft, so both IMAP and SMTP would
// be needed. With both ports closed, any contact would end in a connection error instead of the
// expected text.
TEST_F(SmtpSendTest, BlankRecipientsStopBeforeAnyConnection) {
  AccountConfig nowhere = lab_->account(false, true);
  nowhere.imap_port = nowhere.smtp_port = closed_port();
  // Blank covers more than ASCII: U+3000 is the ideographic space and U+00A0 the no-break space.
  // All three fields must be blank for this error.
  for (auto [to, cc, bcc] : {std::tuple{" ", "", "\t"}, {"", "\u3000", ""}, {"\r\n", " ", " \u00a0"}}) {
    OutMail out = mail("blank");
    out.to = to, out.cc = cc, out.bcc = bcc, out.draft_id = "d";
    EXPECT_EQ(send_mail_blocking(nowhere, password, out).error(), "请填写收件人");
  }
  // A lone separator is not blank: the builder decides, before any contact.
  OutMail comma = mail("comma");
  comma.to = ",";
  // With the sent copy off and no draft id, this send has no need of IMAP, which leaves the
  // builder's error as the one to see.
  nowhere.save_sent_copy = false;
  EXPECT_EQ(send_mail_blocking(nowhere, password, comma).error(),
            "构建邮件失败：missing destination address, invalid envelope");
}

// No sent copy, no draft, no forward: IMAP is not needed, so a server that
// cannot be reached does not matter.
TEST_F(SmtpSendTest, SendsWithoutImapToToCcAndBcc) {
  AccountConfig account = lab_->account(false);
  account.imap_port = closed_port();
  OutMail out = mail("to cc bcc");
  out.cc = std::string("Carol <") + carol + ">";
  out.bcc = dave;
  out.html = "<p>hello</p>";
  out.attachments = {{"notes.txt", encode_base64("some notes")}};
  ASSERT_TRUE(send_mail_blocking(account, password, out)) << lab_->postfix->log();

  // Called for its wait alone: over_imap() looks only once, so the message has to have arrived
  // before it runs.
  delivered(bob, out.subject);
  const std::string got = over_imap(bob, "b", out.subject);
  EXPECT_TRUE(has_header(got, "To")) << got;
  EXPECT_TRUE(has_header(got, "Cc")) << got;
  // Dave gets his copy, as the last check shows, but neither a Bcc header nor his address may
  // appear in what the others read.
  EXPECT_FALSE(has_header(got, "Bcc")) << got;
  EXPECT_NE(headers_of(got).find("carol@tolvard.test"), std::string::npos);
  EXPECT_EQ(headers_of(got).find("dave@tolvard.test"), std::string::npos) << got;
  EXPECT_NE(got.find("text/html"), std::string::npos);
  auto attachments = attachment_contents(got, "附件");
  ASSERT_TRUE(attachments);
  ASSERT_EQ(attachments->size(), 1u);
  EXPECT_EQ((*attachments)[0].name, "notes.txt");
  EXPECT_EQ((*attachments)[0].bytes, "some notes");
  // Only the bodies are compared, since delivery adds headers that differ from one recipient to
  // the next.
  EXPECT_EQ(body_of(delivered(carol, out.subject)), body_of(got));
  EXPECT_EQ(body_of(delivered(dave, out.subject)), body_of(got));
}

// Everything at once over implicit TLS: a forward with the original's
// attachments behind the composer's, a sent copy marked seen, and the
// draft the message came from removed.
TEST_F(SmtpSendTest, ForwardWithSentCopyAndDraftOverImplicitTls) {
  const AccountConfig account = lab_->account(true, true);
  lab_->dovecot->put_message(alice, "Junk", original);  // UID 1 of a fresh mailbox
  lab_->dovecot->put_message(alice, "Drafts", draft("fwd-1"), "DS");
  // A second draft that must survive, to show that the removal goes by draft id and does not empty
  // the folder.
  lab_->dovecot->put_message(alice, "Drafts", draft("other"), "DS");
  OutMail out = mail("Fwd: original");
  out.attachments = {{"mine.txt", encode_base64("mine")}};
  // Folders are given by role, in lower case: "junk" stands for the mailbox "Junk". A name such as
  // "Inbox" is turned down as unknown in FailuresBeforeTheSend.
  out.forward = ForwardRef{"junk", 1};
  out.draft_id = "fwd-1";
  // Counted before the send because other tests store copies in the same mailbox.
  const auto sent = count(alice, "Sent");
  ASSERT_TRUE(send_mail_blocking(account, password, out)) << lab_->postfix->log();

  const std::string got = delivered(bob, out.subject);
  auto attachments = attachment_contents(got, "附件");
  ASSERT_TRUE(attachments) << got;
  std::vector<std::pair<std::string, std::string>> found;
  for (auto& a : *attachments) found.emplace_back(a.name, a.bytes);
  // An empty file name stays empty, while a part without any name gets the fallback passed to
  // attachment_contents(). The length 3 is needed because the bytes start with NUL, where a plain
  // C string would end at once.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"mine.txt", "mine"}, {"report.pdf", "%PDF-1.4\n"}, {"", std::string("\0\1\2", 3)}, {"附件", "\3\4\5"}};
  EXPECT_EQ(found, expected);

  // Sent and Drafts are read without polling: the copy must be stored and the draft gone by the
  // time the send has returned.
  const auto copies = lab_->dovecot->messages(alice, "Sent");
  ASSERT_EQ(copies.size(), sent + 1);
  auto copy = std::ranges::find_if(copies, [&](auto& m) { return has_subject(m.content, out.subject); });
  ASSERT_NE(copy, copies.end());
  // S is the Maildir flag for a seen message.
  EXPECT_NE(copy->flags.find('S'), std::string::npos) << copy->flags;
  EXPECT_EQ(body_of(copy->content), body_of(got));

  const auto drafts = lab_->dovecot->messages(alice, "Drafts");
  // This counts all of alice's drafts, not a difference, so no test that leaves a draft behind may
  // run before this one.
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_NE(drafts[0].content.find(draft_message_id("other")), std::string::npos);
}

// Each send carries a Message-ID of its own, made by the client: Postfix
// would add one for a message without, Exim does not. The delivered message
// and the sent copy carry the same one.
TEST_F(SmtpSendTest, EveryMtaDeliversTheClientsMessageIdAndTheSentCopyHasIt) {
  // 32 lower-case hex digits at the domain of the sender's address.
  const std::regex form("<[0-9a-f]{32}@tolvard\\.test>");
  std::vector<std::string> seen;
  for (const char* mta : {"postfix", "exim"}) {
    for (bool implicit_tls : {false, true}) {
      // Each of the four combinations needs its own subject, such as "id via exim 465", because
      // all of them deliver to the same mailboxes.
      const std::string subject = fmt::format("id via {} {}", mta, implicit_tls ? "465" : "starttls");
      SCOPED_TRACE(subject);
      AccountConfig account = lab_->account(implicit_tls, true);
      // One side has to be a std::string; comparing two const char* would compare addresses. Only
      // SMTP moves to Exim, so the sent copy still goes to Dovecot over IMAP.
      if (mta == std::string("exim")) {
        account.smtp_host = implicit_tls ? exim_->implicit_tls_host() : "localhost";
        account.smtp_port = implicit_tls ? EximLab::implicit_tls_port : exim_->submission_port();
      }
      ASSERT_TRUE(send_mail_blocking(account, password, mail(subject)))
          << (mta == std::string("exim") ? exim_->log() : lab_->postfix->log());
      const auto ids = header_values(delivered(bob, subject), "Message-ID");
      // Exactly one value shows that the MTA neither dropped the client's header nor added a
      // second. The ASSERT also guards the ids[0] below.
      ASSERT_EQ(ids.size(), 1u) << (mta == std::string("exim") ? exim_->log() : "");
      EXPECT_TRUE(std::regex_match(ids[0], form)) << ids[0];
      EXPECT_EQ(header_values(delivered(alice, subject, "Sent"), "Message-ID"), ids);
      // No id may turn up twice over the four sends.
      EXPECT_EQ(std::ranges::count(seen, ids[0]), 0);
      seen.push_back(ids[0]);
    }
  }
}

TEST_F(SmtpSendTest, ForwardOfAVanishedMessageGoesWithoutAttachments) {
  OutMail out = mail("Fwd: gone");
  // A UID that does not exist is no error in IMAP: the fetch succeeds with no message in it, so
  // the send goes on. UID 0 is invalid and is refused, as FailuresBeforeTheSend shows.
  out.forward = ForwardRef{"inbox", 999'999};
  ASSERT_TRUE(send_mail_blocking(lab_->account(false), password, out));
  auto attachments = attachment_contents(delivered(bob, out.subject), "附件");
  ASSERT_TRUE(attachments);
  EXPECT_TRUE(attachments->empty());
}

// Failures before the send: nothing reaches anyone.
TEST_F(SmtpSendTest, FailuresBeforeTheSend) {
  struct Case {
    const char* name;
    AccountConfig account;
    std::string password;
    std::optional<ForwardRef> forward;
    std::string error_prefix;
  };
  AccountConfig bad_host = lab_->account(false);
  // The space makes this unusable as a TLS server name, so the failure comes from the
  // configuration and not from a lookup.
  bad_host.smtp_host = "smtp example.test";
  // Each case needs a reason to use IMAP or SMTP. The refused login has no forward, so it asks for
  // a sent copy to make IMAP necessary; the unusable host has neither and so gets to SMTP. Only
  // prefixes are compared where the server's own words follow.
  const std::vector<Case> cases = {
      {"forward folder not a role", lab_->account(false), password, ForwardRef{"Inbox", 1}, "未知文件夹：Inbox"},
      {"forward folder cannot be opened", lab_->account(false), password, ForwardRef{"trash", 1},
       "打开文件夹失败：No Response: "},
      {"forward fetch refused", lab_->account(false), password, ForwardRef{"inbox", 0},
       "读取原邮件失败：Bad Response: "},
      {"IMAP login refused", lab_->account(false, true), "wrong", std::nullopt,
       "登录失败，请检查授权码是否正确、是否已开启 IMAP 服务："},
      {"SMTP host unusable", bad_host, password, std::nullopt, "SMTP 配置错误：tls error: invalid server name"},
  };
  // Dovecot cannot read a mailbox folder it has no rights to.
  lab_->dovecot->put_message(alice, "Trash", original);
  const auto trash = lab_->dovecot->mailbox_dir(alice, "Trash");
  std::filesystem::permissions(trash, std::filesystem::perms::none);
  const auto bobs = count(bob);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OutMail out = mail(c.name);
    out.forward = c.forward;
    auto sent = send_mail_blocking(c.account, c.password, out);
    ASSERT_FALSE(sent);
    EXPECT_TRUE(sent.error().starts_with(c.error_prefix)) << sent.error();
  }
  std::filesystem::permissions(trash, std::filesystem::perms(0700));
  // Without this wait a message still in the Postfix queue would not be counted yet, and equal
  // counts would prove nothing.
  EXPECT_TRUE(lab_->postfix->wait_until_delivered());
  EXPECT_EQ(count(bob), bobs);
}

// A refused recipient fails the send: no sent copy, and the draft stays.
TEST_F(SmtpSendTest, RefusedRecipientKeepsTheDraftAndStoresNoCopy) {
  lab_->dovecot->put_message(alice, "Drafts", draft("refused"), "DS");
  OutMail out = mail("refused");
  // The unknown address stands between two good ones, so one refusal has to fail the whole send.
  out.to = std::string(bob) + ", nobody@tolvard.test, " + carol;
  out.draft_id = "refused";
  // Both counts are taken after the draft is stored, so an unchanged number means that it is still
  // there.
  const auto sent = count(alice, "Sent"), drafts = count(alice, "Drafts");
  auto result = send_mail_blocking(lab_->account(false, true), password, out);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("发送失败：permanent error (550): ")) << result.error();
  EXPECT_NE(result.error().find("nobody@tolvard.test"), std::string::npos) << result.error();
  EXPECT_EQ(count(alice, "Sent"), sent);
  EXPECT_EQ(count(alice, "Drafts"), drafts);
}

// A sent copy that cannot be stored neither fails the send nor stops the
// draft's removal.
TEST_F(SmtpSendTest, FailedSentCopyIsIgnored) {
  lab_->dovecot->put_message(alice, "Drafts", draft("copyless"), "DS");
  // Makes sure the Sent folder exists before its rights are taken away.
  lab_->dovecot->put_message(alice, "Sent", original, "S");
  const auto sent_dir = lab_->dovecot->mailbox_dir(alice, "Sent");
  std::filesystem::permissions(sent_dir, std::filesystem::perms::none);
  OutMail out = mail("copyless");
  out.draft_id = "copyless";
  const auto sent = count(alice, "Sent");
  auto result = send_mail_blocking(lab_->account(false, true), password, out);
  // The rights come back before the first ASSERT, which would leave the test at once and keep the
  // folder closed for those after it.
  std::filesystem::permissions(sent_dir, std::filesystem::perms(0700));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(count(alice, "Sent"), sent);
  EXPECT_FALSE(delivered(bob, out.subject).empty());
  // Looks for this one draft only, since drafts of other tests may still be in the folder.
  for (const auto& d : lab_->dovecot->messages(alice, "Drafts"))
    EXPECT_EQ(d.content.find(draft_message_id("copyless")), std::string::npos);
}

TEST_F(SmtpSendTest, ServerWithoutStartTlsFailsSendAndTest) {
  for (bool send : {true, false}) {
    // The EHLO reply offers AUTH but not STARTTLS, so a client that carried on without TLS would
    // be able to log in.
    ScriptedSmtpServer server(lab_->ca, {"220 scripted\r\n"}, {{ehlo_reply({"AUTH PLAIN", "8BITMIME"})}});
    AccountConfig account = lab_->account(false);
    account.smtp_port = server.port();
    const auto result = send ? send_mail_blocking(account, password, mail("plain"))
                             : test_account_connection(account, password);
    EXPECT_EQ(result.error(), std::string(send ? "发送失败：" : "SMTP 连接失败：") +
                                  "internal client error: STARTTLS is not supported on this server");
    // EHLO is the last line the server gets: no AUTH follows, so the password does not cross the
    // connection unencrypted.
    EXPECT_EQ(server.received(), std::vector<std::string>{"EHLO [127.0.0.1]"});
  }
}

TEST_F(SmtpSendTest, ConnectionTestAgainstTheLab) {
  EXPECT_TRUE(test_account_connection(lab_->account(false), password));
  EXPECT_TRUE(test_account_connection(lab_->account(true), password));
  // IMAP and SMTP share the password, and the expected text is the IMAP one, so the IMAP login is
  // what reports it.
  auto wrong = test_account_connection(lab_->account(false), "wrong");
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(wrong.error().starts_with("登录失败，请检查授权码是否正确、是否已开启 IMAP 服务：")) << wrong.error();
  AccountConfig unreachable = lab_->account(false);
  unreachable.smtp_port = closed_port();
  // 111 is ECONNREFUSED on Linux, so the text ties this check to that platform.
  EXPECT_EQ(test_account_connection(unreachable, password).error(),
            "SMTP 连接失败：Connection error: Connection refused (os error 111)");
  AccountConfig bad_host = lab_->account(false);
  bad_host.smtp_host = "";
  EXPECT_EQ(test_account_connection(bad_host, password).error(), "SMTP 配置错误：tls error: invalid server name");
}

// NOOP and QUIT replies that only a scripted server gives.
TEST_F(SmtpSendTest, ConnectionTestVerdicts) {
  struct Case {
    const char* name;
    std::vector<ScriptStep> steps;
    std::string error;  // empty: accepted
    std::vector<std::string> after_auth;
  };
  // Only 250 accepts the NOOP: 251 is refused although it is a success code too. QUIT is sent in
  // either case, and its failure outranks the NOOP verdict: 502 followed by 554 reports the 554. A
  // refused QUIT is tried again after a good NOOP but not after a bad one.
  const std::vector<Case> cases = {
      {"NOOP 250, QUIT 221", {{"250 ok\r\n"}, {"221 bye\r\n"}}, "", {"NOOP", "QUIT"}},
      {"NOOP 502", {{"502 not implemented\r\n"}, {"221 bye\r\n"}}, "SMTP 服务器拒绝连接", {"NOOP", "QUIT"}},
      {"NOOP 251", {{"251 fine\r\n"}, {"221 bye\r\n"}}, "SMTP 服务器拒绝连接", {"NOOP", "QUIT"}},
      {"QUIT refused after NOOP 250", {{"250 ok\r\n"}, {"554 no quitting\r\n"}, {"554 still no\r\n"}},
       "SMTP 连接失败：permanent error (554): no quitting", {"NOOP", "QUIT", "QUIT"}},
      {"QUIT refused after NOOP 502", {{"502 no\r\n"}, {"554 no quitting\r\n"}},
       "SMTP 连接失败：permanent error (554): no quitting", {"NOOP", "QUIT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSmtpServer server(lab_->ca, {"220 scripted\r\n"}, opened_script({}, c.steps));
    AccountConfig account = lab_->account(false);
    account.smtp_port = server.port();
    auto result = test_account_connection(account, password);
    if (c.error.empty()) EXPECT_TRUE(result) << result.error();
    else EXPECT_EQ(result.error(), c.error);
    // The lines of the opening and login come first, then those of the case, so the whole
    // conversation is compared and an extra command would fail the test.
    auto expected = opened_lines(alice, password);
    expected.insert(expected.end(), c.after_auth.begin(), c.after_auth.end());
    EXPECT_EQ(server.received(), expected);
  }
  {  // The QUIT after a dropped NOOP fails to write or to read, whichever
     // the timing gives; either is a failed QUIT.
    ScriptedSmtpServer server(lab_->ca, {"220 scripted\r\n"}, opened_script({}, {{"", After::Close}}));
    AccountConfig account = lab_->account(false);
    account.smtp_port = server.port();
    auto result = test_account_connection(account, password);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("SMTP 连接失败：")) << result.error();
  }
}

}  // namespace
}  // namespace tolvard
