#pragma once
// A private Exim 4 for the tests, the second MTA beside Postfix. Debian's
// package would replace Postfix, so install-deps.sh unpacks it under
// /opt/tolvard-lab/exim4 and this runs that binary with its own
// configuration (`exim -C FILE -bdf`), the system untouched. Like the Postfix
// lab: STARTTLS on a free port of 127.0.0.1 and implicit TLS on port 465 of
// a loopback address of its own; AUTH PLAIN and LOGIN only after TLS against
// the lab users' passwords; mail for the lab users is delivered to the lab
// Dovecot over LMTP and nothing else is accepted. Unlike Postfix it adds no
// Message-ID to a message that comes without one.
#include <cstdint>
#include <string>
#include <vector>

#include "dovecot_lab.hpp"
#include "lab_dir.hpp"
#include "lab_process.hpp"
#include "test_ca.hpp"

namespace tolvard::lab {

class EximLab {
 public:
  static constexpr const char* binary = "/opt/tolvard-lab/exim4/usr/sbin/exim4";

  // Throws std::runtime_error with the logs when Exim does not come up.
  EximLab(const TestCa& ca, const DovecotLab& dovecot, const std::vector<LabUser>& users,
          const std::string& domain = "tolvard.test");
  ~EximLab();
  EximLab(const EximLab&) = delete;
  EximLab& operator=(const EximLab&) = delete;

  // STARTTLS: host "127.0.0.1" (or "localhost").
  std::uint16_t submission_port() const { return submission_port_; }
  // Implicit TLS: this address, port 465.
  const std::string& implicit_tls_host() const { return implicit_host_; }
  static constexpr std::uint16_t implicit_tls_port = 465;

  std::string log() const;

 private:
  void write_config(const TestCa::ServerCert& cert, const DovecotLab& dovecot, const std::vector<LabUser>& users,
                    const std::string& domain);

  LabDir dir_;
  std::uint16_t submission_port_ = 0;
  std::string implicit_host_;
  LabProcess process_;
};

}  // namespace tolvard::lab
