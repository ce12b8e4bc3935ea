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

#include "http_client.hpp"
#include "lab_dir.hpp"
#include "lab_process.hpp"

namespace tolvard::core_test {

// The tolvard-headless program as a child of the test, with the test's
// environment (keyring, HOME, SSL_CERT_FILE); stopped by the destructor.
class HeadlessProcess {
 public:
  HeadlessProcess();  // throws std::runtime_error when it prints no address
  std::uint16_t port() const { return port_; }
  const std::string& secret() const { return secret_; }
  std::string log() const;
  // Ends the host at once with SIGKILL, as a crash would.
  void kill();

  // POST /command/{name} with the secret; the status and the body.
  lab::HttpResponse command(std::string_view name, std::string_view args_json) const;

 private:
  lab::LabDir dir_;
  lab::LabProcess process_;
  std::uint16_t port_ = 0;
  std::string secret_;
};

}  // namespace tolvard::core_test
