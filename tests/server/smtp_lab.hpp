#pragma once
// The real peers of the SMTP tests: the lab CA, Dovecot and Postfix,
// started once per test program and shared by its tests.
#include <memory>

#include "dovecot_lab.hpp"
#include "postfix_lab.hpp"
#include "records.hpp"
#include "test_ca.hpp"

namespace tolvard::smtp_test {

inline constexpr const char* alice = "alice@tolvard.test";
inline constexpr const char* bob = "bob@tolvard.test";
inline constexpr const char* carol = "carol@tolvard.test";
inline constexpr const char* dave = "dave@tolvard.test";
inline constexpr const char* password = "app-code 1\"\\";

struct MailLab {
  MailLab();
  lab::TestCa ca;
  std::unique_ptr<lab::DovecotLab> dovecot;
  std::unique_ptr<lab::PostfixLab> postfix;

  // The mailbox's messages once there are at least `count` (at most 20 s).
  std::vector<lab::StoredMessage> wait_for(const std::string& user, std::size_t count,
                                           const std::string& mailbox = "INBOX") const;

  // alice's account; smtp over STARTTLS or implicit TLS (port 465).
  AccountConfig account(bool implicit_tls, bool save_sent_copy = false) const;
};

}  // namespace tolvard::smtp_test
