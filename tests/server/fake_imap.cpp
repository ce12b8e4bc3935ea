/*
 * Plays the server's side of an IMAP conversation: it greets, then splits each line it reads into
 * tag and command and answers it, until an answer returns false or no more lines come. Handlers
 * registered by prefix are tried first, and built-in replies cover the rest. start() creates the
 * peer that account(), commands() and tags() read from, so it must run before them. The peer's
 * callback holds `this`, so the object must not move once started.
 */
#include "fake_imap.hpp"

namespace tolvard {
namespace {

// Joins all lines into one send. With tag A1, "{tag} OK done" goes out as "A1 OK done" and CRLF.
void send_lines(lab::PeerConnection& c, const std::vector<std::string>& lines, const std::string& tag) {
  std::string out;
  for (std::string line : lines) {
    for (auto at = line.find("{tag}"); at != std::string::npos; at = line.find("{tag}")) {
      line.replace(at, 5, tag);
    }
    out += line + "\r\n";
  }
  c.send(out);
}

// Only the command is upper-cased, so prefixes must be given in capitals. The match ends at a
// word: "UID" fits "uid fetch 1" but not "UIDX".
bool starts_with_word(const std::string& command, const std::string& prefix) {
  if (command.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(command[i])) != prefix[i]) return false;
  }
  return command.size() == prefix.size() || command[prefix.size()] == ' ';
}

}  // namespace

void FakeImap::reply(const std::string& command_prefix, std::vector<std::string> lines) {
  // The lines are captured by value because the handler outlives this call.
  on(command_prefix, [lines](lab::PeerConnection& c, const std::string& tag, const std::string&) {
    send_lines(c, lines, tag);
    return true;
  });
}

void FakeImap::start() {
  peer_ = std::make_unique<lab::ScriptedPeer>(
      ca_.localhost(), [this](lab::PeerConnection& c, int) { serve(c); });
}

AccountConfig FakeImap::account() const {
  AccountConfig a;
  a.id = a.address = "fake@tolvard.test";
  a.imap_host = "localhost";
  a.imap_port = peer_->port();
  a.smtp_host = "localhost";
  a.smtp_port = 465;
  return a;
}

std::vector<std::string> FakeImap::commands() const {
  std::vector<std::string> out;
  for (const auto& line : peer_->received()) {
    auto space = line.find(' ');
    // A line without a space still adds an entry, which keeps the indexes in step with tags().
    out.push_back(space == std::string::npos ? "" : line.substr(space + 1));
  }
  return out;
}

std::vector<std::string> FakeImap::tags() const {
  std::vector<std::string> out;
  for (const auto& line : peer_->received()) out.push_back(lab::tag_of(line));
  return out;
}

void FakeImap::serve(lab::PeerConnection& c) {
  c.send(greeting + "\r\n");
  while (auto line = c.read_line()) {
    std::string tag = lab::tag_of(*line);
    // Without the size check, a line holding just a tag would make substr start past the end and
    // throw.
    std::string command = line->size() > tag.size() ? line->substr(tag.size() + 1) : "";
    if (!answer(c, tag, command)) return;
  }
}

bool FakeImap::answer(lab::PeerConnection& c, const std::string& tag, const std::string& command) {
  // The longest matching prefix wins, so "UID MOVE" beats "UID".
  const Handler* best = nullptr;
  std::size_t best_len = 0;
  for (const auto& [prefix, h] : handlers_) {
    if (prefix.size() >= best_len && starts_with_word(command, prefix)) {
      best = &h;
      best_len = prefix.size();
    }
  }
  if (best) return (*best)(c, tag, command);

  std::vector<std::string> lines;
  if (starts_with_word(command, "LOGIN")) {
    lines = {"{tag} " + login_done};
  } else if (starts_with_word(command, "CAPABILITY")) {
    lines = {"* CAPABILITY " + capabilities, "{tag} OK done"};
  } else if (starts_with_word(command, "LIST")) {
    lines = mailboxes;
    lines.push_back("{tag} OK done");
  } else if (starts_with_word(command, "SELECT")) {
    lines = {"* " + std::to_string(exists) + " EXISTS", "* 0 RECENT", "{tag} OK [READ-WRITE] done"};
  } else if (starts_with_word(command, "LOGOUT")) {
    send_lines(c, {"* BYE bye", "{tag} OK done"}, tag);
    return false;
  } else if (starts_with_word(command, "APPEND")) {
    // The literal's size closes the line, hence the last brace; stoul stops at "}", so "{120}"
    // gives 120. The client waits for the "+" line before it sends the bytes. The read_line()
    // after them takes the line end that closes the command, which serve() would otherwise read as
    // a new command.
    auto open = command.rfind('{');
    std::size_t size = std::stoul(command.substr(open + 1));
    c.send("+ go ahead\r\n");
    c.read_bytes(size);
    c.read_line();
    lines = {"{tag} OK [APPENDUID 1 99] done"};
  } else {
    lines = {"{tag} OK done"};
  }
  send_lines(c, lines, tag);
  return true;
}

}  // namespace tolvard
