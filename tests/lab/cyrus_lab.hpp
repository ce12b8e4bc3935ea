#pragma once
// A private Cyrus IMAP 3.6 for the tests, beside the Dovecot lab: implicit
// TLS IMAP on a free port of 127.0.0.1 with the lab CA's "localhost"
// certificate, sasldb users, Sent, Drafts, Junk and Trash created with
// their special-use attributes at a user's first login, and an LMTP socket.
// Unlike Dovecot it reports the attributes in lower case and, as set up
// here, only to LIST ... RETURN (SPECIAL-USE). Stopped by the destructor.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imap_peer.hpp"
#include "lab_dir.hpp"
#include "lab_process.hpp"
#include "lab_imap_client.hpp"
#include "test_ca.hpp"

namespace tolvard::lab {

struct CyrusOptions {
  // false: no IDLE in the capability list at all.
  bool idle = true;
  // false: personal mailboxes below "INBOX." ("INBOX.Sent"), "." as separator.
  bool alt_namespace = true;
  // false: neither SPECIAL-USE nor LIST-EXTENDED offered, no attributes.
  bool special_use = true;
};

class CyrusLab : public ImapPeer {
 public:
  // Starts the server and waits until it accepts connections; throws
  // std::runtime_error with the server's log when it does not come up.
  CyrusLab(const TestCa& ca, std::vector<LabUser> users, CyrusOptions options = {});
  ~CyrusLab() override;

  // Users can be added while the server runs.
  void add_user(const LabUser& user);

  std::string name() const override { return "cyrus"; }
  std::uint16_t imaps_port() const override { return port_; }
  std::filesystem::path lmtp_socket() const { return dir_ / "socket/lmtp"; }
  const std::filesystem::path& folder() const { return dir_.path(); }
  std::string log() const override;

  void put_message(const std::string& user, const std::string& mailbox,
                   const std::string& content, const std::string& flags = "") override;
  // In UID order.
  std::vector<StoredMessage> messages(const std::string& user, const std::string& mailbox) const override;
  void create_mailbox(const std::string& user, const std::string& mailbox);
  void delete_mailbox(const std::string& user, const std::string& mailbox);
  // The lab's own IMAP session as the user, kept for the next call (a
  // login costs Cyrus a process start).
  LabImapClient& session(const std::string& user) const;

 private:
  void write_config(const TestCa& ca, const CyrusOptions& options);
  void write_services();
  void wait_until_ready();

  LabDir dir_;
  std::filesystem::path ca_cert_;
  std::map<std::string, std::string> passwords_;
  mutable std::map<std::string, std::unique_ptr<LabImapClient>> sessions_;
  std::uint16_t port_ = 0;
  LabProcess process_;
};

}  // namespace tolvard::lab
