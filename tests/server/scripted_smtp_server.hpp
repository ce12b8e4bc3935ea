#pragma once
// A scripted SMTP peer for the replies a real server will not give, on the
// lab's scripted peer. It sends the greeting step, then for each step reads
// one command line (or a whole DATA block) and answers with the step's
// bytes exactly, which may be malformed, oversized or cut short. TLS uses
// the lab CA's certificate for "localhost".
#include <cstdint>
#include <string>
#include <vector>

#include "scripted_peer.hpp"
#include "test_ca.hpp"

namespace tolvard::smtp_test {

struct ScriptStep {
  std::string reply;  // raw bytes, line ends included
  enum class After { Nothing, StartTls, Close } after = After::Nothing;
  bool data_block = false;  // read up to the line "." instead of one line
};

class ScriptedSmtpServer {
 public:
  ScriptedSmtpServer(const lab::TestCa& ca, ScriptStep greeting, std::vector<ScriptStep> steps,
                     bool implicit_tls = false);

  std::uint16_t port() const { return peer_.port(); }
  // Every line the client sent, without line ends. Each is recorded before
  // it is answered, so once the client is done all of them are here.
  std::vector<std::string> received() const { return peer_.received(); }

 private:
  void serve(lab::PeerConnection& client) const;

  ScriptStep greeting_;
  std::vector<ScriptStep> steps_;
  lab::ScriptedPeer peer_;  // last: its thread runs serve()
};

// Replies used by many scripts.
std::string ehlo_reply(const std::vector<std::string>& extensions);
// A STARTTLS opening that ends with an accepted AUTH PLAIN (the second EHLO
// announces `extensions` and AUTH PLAIN), followed by `rest`.
std::vector<ScriptStep> opened_script(std::vector<std::string> extensions, const std::vector<ScriptStep>& rest);
// The lines a client sends for that opening, for `user` and `password`.
std::vector<std::string> opened_lines(const std::string& user, const std::string& password);

}  // namespace tolvard::smtp_test
