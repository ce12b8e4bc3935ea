/*
 * Starts the lab in the order its parts depend on each other: the CA first, then Dovecot, then
 * Postfix, which is handed the running Dovecot. The members are destroyed in reverse, so Postfix
 * goes before the server it delivers to.
 */
#include "mail_lab.hpp"

#include <chrono>
#include <thread>

namespace tolvard::lab {

std::vector<LabUser> MailLab::users() { return {{alice, password}, {bob, "b"}, {carol, "c"}, {dave, "d"}}; }

MailLab::MailLab() {
  ca.trust_in_this_process();
  dovecot = std::make_unique<DovecotLab>(ca, users());
  postfix = std::make_unique<PostfixLab>(ca, *dovecot, users());
}

std::vector<StoredMessage> MailLab::wait_for(const std::string& user, std::size_t count,
                                                 const std::string& mailbox) const {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + seconds(20);
  auto found = dovecot->messages(user, mailbox);
  while (found.size() < count && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(50));
    found = dovecot->messages(user, mailbox);
  }
  // After the deadline this may hold fewer than count messages, so the caller must check the size.
  return found;
}

AccountConfig MailLab::account(bool implicit_tls, bool save_sent_copy) const {
  AccountConfig a;
  a.id = alice;
  a.name = "Alice";
  a.address = alice;
  a.imap_host = "localhost";
  a.imap_port = dovecot->imaps_port();
  // Both hosts are names in Postfix's certificate, which a verifying client needs.
  a.smtp_host = implicit_tls ? postfix->implicit_tls_host() : "localhost";
  a.smtp_port = implicit_tls ? PostfixLab::implicit_tls_port : postfix->submission_port();
  a.save_sent_copy = save_sent_copy;
  return a;
}

}  // namespace tolvard::lab
