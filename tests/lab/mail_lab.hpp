#pragma once
// The whole lab for tests that send and receive: the CA (trusted by this
// process), Dovecot and Postfix delivering to it, with four users of the
// domain tolvard.test. Typically started once per test program.
#include <memory>

#include "dovecot_lab.hpp"
#include "postfix_lab.hpp"
#include "records.hpp"
#include "test_ca.hpp"

namespace tolvard::lab {

inline constexpr const char* alice = "alice@tolvard.test";
inline constexpr const char* bob = "bob@tolvard.test";
inline constexpr const char* carol = "carol@tolvard.test";
inline constexpr const char* dave = "dave@tolvard.test";
inline constexpr const char* password = "app-code 1\"\\";  // alice's; the others: b, c, d

struct MailLab {
  MailLab();
  // The four users with their passwords, for a second MTA beside Postfix.
  static std::vector<LabUser> users();
  TestCa ca;
  std::unique_ptr<DovecotLab> dovecot;
  std::unique_ptr<PostfixLab> postfix;

  // The mailbox's messages once there are at least `count` (at most 20 s).
  std::vector<StoredMessage> wait_for(const std::string& user, std::size_t count,
                                           const std::string& mailbox = "INBOX") const;

  // alice's account; smtp over STARTTLS or implicit TLS (port 465).
  AccountConfig account(bool implicit_tls, bool save_sent_copy = false) const;
};

}  // namespace tolvard::lab
