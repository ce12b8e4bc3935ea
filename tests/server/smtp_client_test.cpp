// The SMTP client against the lab's Postfix: both TLS modes, the login,
// and messages that arrive in Dovecot exactly as they were sent.
#include <gtest/gtest.h>

#include <cstdlib>

#include "smtp/smtp_session.hpp"
#include "mail_lab.hpp"
#include "temp_dir.hpp"

namespace tolvard {
namespace {

using namespace lab;

class SmtpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { lab_ = new MailLab(); }
  static void TearDownTestSuite() { delete lab_; }
  static SmtpSettings settings(bool implicit_tls, const std::string& pass = password) {
    auto s = smtp_transport_for(lab_->account(implicit_tls), pass);
    EXPECT_TRUE(s);
    return *s;
  }
  static MailLab* lab_;
};
MailLab* SmtpClientTest::lab_ = nullptr;

TEST_F(SmtpClientTest, SendsOverBothTlsModes) {
  for (bool implicit : {false, true}) {
    SCOPED_TRACE(implicit ? "implicit TLS" : "STARTTLS");
    const auto before = lab_->dovecot->messages(bob, "INBOX").size();
    auto session = open_smtp_session(settings(implicit));
    ASSERT_TRUE(session) << session.error().text() << "\n" << lab_->postfix->log();
    EXPECT_TRUE(session->has_extension("8BITMIME"));
    const std::string message = "From: <alice@tolvard.test>\r\nTo: <bob@tolvard.test>\r\nSubject: hi\r\n\r\n"
                                ".\r\n..two\r\nlast line without end";
    auto sent = smtp_send(*session, {alice, {bob}}, message);
    ASSERT_TRUE(sent) << sent.error().text();
    auto inbox = lab_->wait_for(bob, before + 1);
    ASSERT_EQ(inbox.size(), before + 1) << lab_->postfix->log();
    const std::string& got = inbox.back().content;
    // Dovecot's Maildir keeps LF line ends; the dots arrive unstuffed.
    EXPECT_NE(got.find("Subject: hi\n"), std::string::npos);
    EXPECT_TRUE(got.ends_with("\n\n.\n..two\nlast line without end\n")) << got;
  }
}

TEST_F(SmtpClientTest, WrongPasswordIsAPermanentError) {
  auto session = open_smtp_session(settings(false, "wrong"));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().kind, SmtpErrorKind::Permanent);
  EXPECT_EQ(session.error().code, 535);
  EXPECT_TRUE(session.error().text().starts_with("permanent error (535): ")) << session.error().text();
}

// The lab never relays: a recipient outside its domain is refused.
TEST_F(SmtpClientTest, LabRefusesOutsideRecipients) {
  auto session = open_smtp_session(settings(false));
  ASSERT_TRUE(session) << session.error().text();
  auto sent = smtp_send(*session, {alice, {"someone@example.com"}}, "Subject: out\r\n\r\nx\r\n");
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().kind, SmtpErrorKind::Permanent) << sent.error().text();
}

// Verification stays on for both modes, STARTTLS included: without the
// lab CA the handshake fails and nothing is sent in the clear.
TEST_F(SmtpClientTest, UntrustedCertificateIsATlsError) {
  const std::string lab_bundle = std::getenv("SSL_CERT_FILE");
  ::setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 1);
  for (bool implicit : {false, true}) {
    auto session = open_smtp_session(settings(implicit));
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().kind, SmtpErrorKind::Tls) << session.error().text();
    EXPECT_NE(session.error().text().find("certificate verify failed"), std::string::npos) << session.error().text();
  }
  ::setenv("SSL_CERT_FILE", lab_bundle.c_str(), 1);
}

// Like IMAP, SMTP parses the CA bundle once per process: a session opened
// after the bundle file was emptied still trusts the lab CA.
TEST_F(SmtpClientTest, TrustStoreIsReadOncePerProcess) {
  TempDir dir;
  const auto bundle = dir / "bundle.pem";
  write_file(bundle, read_file(lab_->ca.bundle()));
  ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
  auto first = open_smtp_session(settings(true));
  write_file(bundle, "");
  auto second = open_smtp_session(settings(true));
  lab_->ca.trust_in_this_process();
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_TRUE(second) << second.error().text();
}

}  // namespace
}  // namespace tolvard
