#pragma once
// What the server-access tests need of a real IMAP server in the lab, so
// that one test runs unchanged against Dovecot and Cyrus.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvard::lab {

struct LabUser {
  std::string name;      // the login, e.g. "alice@tolvard.test"
  std::string password;  // any bytes but CR, LF and NUL
};

// One stored message as found on the server.
struct StoredMessage {
  std::filesystem::path file;  // Dovecot: its Maildir file; Cyrus: empty
  std::string flags;  // Maildir flag letters, sorted: D draft, F flagged, S seen, T deleted
  std::string content;
};

class ImapPeer {
 public:
  virtual ~ImapPeer() = default;

  virtual std::string name() const = 0;  // "dovecot", "cyrus"
  virtual std::uint16_t imaps_port() const = 0;
  virtual std::string log() const = 0;
  // Mailbox "INBOX", "Sent", "Drafts", "Junk", "Trash" or any other name
  // (created when missing). flags: Maildir letters, e.g. "S" or "".
  virtual void put_message(const std::string& user, const std::string& mailbox,
                           const std::string& content, const std::string& flags = "") = 0;
  // The messages of a mailbox, oldest first.
  virtual std::vector<StoredMessage> messages(const std::string& user,
                                              const std::string& mailbox) const = 0;
};

}  // namespace tolvard::lab
