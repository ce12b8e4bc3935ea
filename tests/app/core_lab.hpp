#pragma once
// The real peers of the core's tests (the lab CA, Dovecot, Postfix; the
// keyring comes from the with-keyring.sh wrapper), and a way to call a
// command through the dispatcher and wait for its one reply.
#include <memory>
#include <string>
#include <string_view>

#include "app.hpp"
#include "dovecot_lab.hpp"
#include "postfix_lab.hpp"
#include "records.hpp"
#include "test_ca.hpp"

namespace tolvard::core_test {

inline constexpr const char* alice = "alice@tolvard.test";
inline constexpr const char* bob = "bob@tolvard.test";
inline constexpr const char* alice_password = "app-code \"1\"";

struct MailLab {
  MailLab();
  lab::TestCa ca;
  std::unique_ptr<lab::DovecotLab> dovecot;
  std::unique_ptr<lab::PostfixLab> postfix;

  AccountConfig account(std::string_view address = alice) const;
  // The JSON of add_account's arguments.
  std::string add_args(const AccountConfig& account, std::string_view password) const;
};

// Dispatches and waits for the reply; "<no reply>" after 60 s.
Result<std::string> call(App& app, std::string_view command, std::string_view args_json = "{}");

// A small message; with `attachment`, a multipart with that file name.
std::string test_message(std::string_view subject, std::string_view attachment = {});

}  // namespace tolvard::core_test
