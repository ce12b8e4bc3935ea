#pragma once
// The server-access tests run against each real IMAP server of the lab:
// one private Dovecot and one private Cyrus per test program, each started
// when its first test runs. Every test logs in as a fresh user so that no
// test sees another's mailboxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cyrus_lab.hpp"
#include "dovecot_lab.hpp"
#include "records.hpp"
#include "test_ca.hpp"

namespace tolvard {

enum class ImapServer { dovecot, cyrus };

class ImapLab : public ::testing::TestWithParam<ImapServer> {
 protected:
  void SetUp() override {
    if (!ca_) {
      ca_ = std::make_unique<lab::TestCa>();
      ca_->trust_in_this_process();
    }
    if (is_cyrus() && !cyrus_) {
      cyrus_ = std::make_unique<lab::CyrusLab>(*ca_, std::vector<lab::LabUser>{{kSpecialUser, kSpecialPassword}});
    }
    if (!is_cyrus() && !dovecot_) {
      // Dovecot re-reads its passwd-file at most once a second, so every
      // login is made before it starts.
      std::vector<lab::LabUser> users;
      for (int i = 1; i <= kUsers; ++i) users.push_back({user_name(i), "secret"});
      users.push_back({kSpecialUser, kSpecialPassword});
      dovecot_ = std::make_unique<lab::DovecotLab>(*ca_, users);
    }
  }

  static constexpr int kUsers = 80;
  static constexpr const char* kSpecialUser = "special@tolvard.test";
  static constexpr const char* kSpecialPassword = "p\"a\\ss:w%rd 密码 {3}";
  static std::string user_name(int i) { return "user" + std::to_string(i) + "@tolvard.test"; }

  bool is_cyrus() const { return GetParam() == ImapServer::cyrus; }

  // An account of a login no other test has used; its password is "secret".
  AccountConfig new_account() {
    int& used = is_cyrus() ? cyrus_users_ : dovecot_users_;
    if (!is_cyrus() && used == kUsers) throw std::runtime_error("out of lab users");
    const std::string user = user_name(++used);
    if (is_cyrus()) cyrus_->add_user({user, "secret"});
    return account_for(user);
  }
  AccountConfig account_for(const std::string& user) const {
    AccountConfig a;
    a.id = user;
    a.name = "Test";
    a.address = user;
    a.imap_host = "localhost";
    a.imap_port = server().imaps_port();
    a.smtp_host = "localhost";
    a.smtp_port = 465;
    return a;
  }

  // The server of this run of the test.
  lab::ImapPeer& server() const {
    if (is_cyrus()) return *cyrus_;
    return *dovecot_;
  }
  static lab::CyrusLab& cyrus() { return *cyrus_; }
  static lab::TestCa& ca() { return *ca_; }

  static inline std::unique_ptr<lab::TestCa> ca_;
  static inline std::unique_ptr<lab::DovecotLab> dovecot_;
  static inline std::unique_ptr<lab::CyrusLab> cyrus_;
  static inline int dovecot_users_ = 0;
  static inline int cyrus_users_ = 0;
};

inline std::string imap_server_name(const ::testing::TestParamInfo<ImapServer>& info) {
  return info.param == ImapServer::cyrus ? "Cyrus" : "Dovecot";
}

// Runs the suite's TEST_Ps once against each server.
#define TOLVARD_ON_EVERY_IMAP_SERVER(suite)                                                      \
  INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(ImapServer::dovecot, ImapServer::cyrus), \
                           imap_server_name)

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
