#pragma once
// A scripted IMAP server over the lab's TLS for faults Dovecot will not
// produce. It answers the usual commands itself; a test replaces the
// answer to any command by its prefix ("UID MOVE", "APPEND", ...).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records.hpp"
#include "scripted_peer.hpp"
#include "test_ca.hpp"

namespace tolvard {

class FakeImap {
 public:
  // Writes the reply; return false to end the connection.
  using Handler = std::function<bool(lab::PeerConnection&, const std::string& tag,
                                     const std::string& command)>;

  explicit FakeImap(const lab::TestCa& ca) : ca_(ca) {}

  std::string greeting = "* OK fake server ready";
  std::string login_done = "OK Logged in";  // after the tag
  std::string capabilities = "IMAP4rev1 IDLE MOVE UIDPLUS";
  std::vector<std::string> mailboxes = {"* LIST (\\HasNoChildren) \"/\" INBOX",
                                        "* LIST (\\HasNoChildren \\Trash) \"/\" Trash",
                                        "* LIST (\\HasNoChildren \\Drafts) \"/\" Drafts"};
  std::uint32_t exists = 3;

  void on(const std::string& command_prefix, Handler h) { handlers_[command_prefix] = std::move(h); }
  // Replies the given lines (tag substituted for "{tag}") to a command.
  void reply(const std::string& command_prefix, std::vector<std::string> lines);

  // Starts listening; set everything above first.
  void start();
  AccountConfig account() const;
  // The commands received, without their tags.
  std::vector<std::string> commands() const;
  // The tags received, in order.
  std::vector<std::string> tags() const;

 private:
  void serve(lab::PeerConnection& c);
  bool answer(lab::PeerConnection& c, const std::string& tag, const std::string& command);

  const lab::TestCa& ca_;
  std::map<std::string, Handler> handlers_;
  std::unique_ptr<lab::ScriptedPeer> peer_;
};

}  // namespace tolvard
