#pragma once
// A private Postfix for the tests, run with its own configuration folder
// (`postfix -c DIR`), the system instance untouched. Two listeners: a
// submission port on 127.0.0.1 with required STARTTLS, and implicit TLS on
// port 465 of a loopback address of its own (127.x.y.z), so that tests in
// parallel do not compete for the one port number that means implicit TLS.
// Logins go through the lab Dovecot's auth socket (PLAIN and LOGIN); mail
// for the lab domain is delivered to that Dovecot over LMTP, and nothing
// else is accepted, so no message can leave the machine.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dovecot_lab.hpp"
#include "lab_dir.hpp"
#include "test_ca.hpp"

namespace tolvard::lab {

class PostfixLab {
 public:
  // `users` are the deliverable recipients (the Dovecot users); any other
  // address of the domain is refused at RCPT TO. Throws std::runtime_error
  // with the log when Postfix does not come up.
  PostfixLab(const TestCa& ca, const DovecotLab& dovecot, const std::vector<LabUser>& users,
             const std::string& domain = "tolvard.test");
  ~PostfixLab();
  PostfixLab(const PostfixLab&) = delete;
  PostfixLab& operator=(const PostfixLab&) = delete;

  // STARTTLS submission: host "127.0.0.1" (or "localhost").
  std::uint16_t submission_port() const { return submission_port_; }
  // Implicit TLS: this address, port 465.
  const std::string& implicit_tls_host() const { return implicit_host_; }
  static constexpr std::uint16_t implicit_tls_port = 465;

  std::string log() const;
  // Blocks until the queue is empty (every accepted message delivered or
  // bounced), at most `seconds`; false on time-out.
  bool wait_until_delivered(int seconds = 20) const;

 private:
  void write_config(const TestCa::ServerCert& cert, const DovecotLab& dovecot, const std::vector<LabUser>& users,
                    const std::string& domain);
  void start();
  void stop();

  LabDir dir_;
  std::uint16_t submission_port_ = 0;
  std::string implicit_host_;
  bool started_ = false;
};

}  // namespace tolvard::lab
