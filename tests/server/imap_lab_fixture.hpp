#pragma once
// One private Dovecot per test program; every test logs in as a fresh user
// so that no test sees another's mailboxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dovecot_lab.hpp"
#include "records.hpp"
#include "test_ca.hpp"

namespace tolvard {

class ImapLab : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!ca_) {
      ca_ = std::make_unique<lab::TestCa>();
      ca_->trust_in_this_process();
      // Dovecot re-reads its passwd-file at most once a second, so every
      // login is made before it starts.
      std::vector<lab::LabUser> users;
      for (int i = 1; i <= kUsers; ++i) users.push_back({user_name(i), "secret"});
      users.push_back({"special@tolvard.test", kSpecialPassword});
      dovecot_ = std::make_unique<lab::DovecotLab>(*ca_, users);
    }
  }
  static void TearDownTestSuite() {}

  static constexpr int kUsers = 80;
  static constexpr const char* kSpecialPassword = "p\"a\\ss:w%rd 密码 {3}";
  static std::string user_name(int i) { return "user" + std::to_string(i) + "@tolvard.test"; }

  // An account of a login no other test has used; its password is "secret".
  AccountConfig new_account() {
    if (users_ == kUsers) throw std::runtime_error("out of lab users");
    return account_for(user_name(++users_));
  }
  static AccountConfig account_for(const std::string& user) {
    AccountConfig a;
    a.id = user;
    a.name = "Test";
    a.address = user;
    a.imap_host = "localhost";
    a.imap_port = dovecot_->imaps_port();
    a.smtp_host = "localhost";
    a.smtp_port = 465;
    return a;
  }

  static lab::DovecotLab& dovecot() { return *dovecot_; }
  static lab::TestCa& ca() { return *ca_; }

  static inline std::unique_ptr<lab::TestCa> ca_;
  static inline std::unique_ptr<lab::DovecotLab> dovecot_;
  static inline int users_ = 0;
};

// A small plain-text message; `id` also goes into the Message-ID.
inline std::string text_message(const std::string& subject, const std::string& body = "hello",
                                const std::string& extra_headers = "") {
  return "From: Sender <sender@tolvard.test>\r\n"
         "To: someone@tolvard.test\r\n"
         "Subject: " + subject + "\r\n"
         "Message-ID: <" + subject + "@tolvard.test>\r\n"
         "Date: Mon, 01 Jun 2026 10:00:00 +0000\r\n" + extra_headers +
         "MIME-Version: 1.0\r\n"
         "Content-Type: text/plain; charset=utf-8\r\n"
         "\r\n" + body + "\r\n";
}

}  // namespace tolvard
