#pragma once
// A private Dovecot for the tests: implicit TLS IMAP on a free port of
// 127.0.0.1 with the lab CA's "localhost" certificate, passwd-file users,
// Maildir storage with Sent, Drafts, Junk and Trash auto-created, and for
// Postfix an LMTP socket and an auth socket (SASL). Nothing under /etc is
// read or changed; stopped by the destructor.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "imap_peer.hpp"
#include "lab_dir.hpp"
#include "lab_process.hpp"
#include "test_ca.hpp"

namespace tolvard::lab {

class DovecotLab : public ImapPeer {
 public:
  // Starts the server and waits until it accepts connections. Give every
  // login here: Dovecot re-reads its passwd-file at most once a second. Throws
  // std::runtime_error with the server's log when it does not come up.
  DovecotLab(const TestCa& ca, std::vector<LabUser> users);
  ~DovecotLab();

  std::string name() const override { return "dovecot"; }
  std::uint16_t imaps_port() const override { return port_; }
  std::filesystem::path lmtp_socket() const { return dir_ / "lmtp"; }
  std::filesystem::path auth_socket() const { return dir_ / "auth-client"; }
  const std::filesystem::path& folder() const { return dir_.path(); }
  std::string log() const override;

  void put_message(const std::string& user, const std::string& mailbox,
                   const std::string& content, const std::string& flags = "") override;
  // Oldest file name first.
  std::vector<StoredMessage> messages(const std::string& user, const std::string& mailbox) const override;
  // Creates a mailbox folder (Maildir++ layout) with optional files.
  std::filesystem::path mailbox_dir(const std::string& user, const std::string& mailbox) const;

 private:
  void write_config(const TestCa& ca);
  void write_passwd();
  void wait_until_ready();
  std::filesystem::path ensure_mailbox(const std::string& user, const std::string& mailbox);

  LabDir dir_;
  std::vector<LabUser> users_;
  std::uint16_t port_ = 0;
  unsigned counter_ = 0;
  LabProcess process_;
};

}  // namespace tolvard::lab
