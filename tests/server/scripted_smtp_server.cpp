/*
 * Answers an SMTP client from a fixed list: serve() sends the greeting, then one reply per line or
 * DATA block read, without checking what the client wrote. Its position in the script is local to
 * the call, so every connection starts from the first step. opened_script and opened_lines
 * describe the same login from the server's and the client's side and have to change together.
 */
#include "scripted_smtp_server.hpp"

#include "builder/strict_base64.hpp"

namespace tolvard::smtp_test {

// A space after the code marks the last line: {"A", "B"} gives 250-scripted.test, 250-A, 250 B,
// while an empty list puts the space on the first line.
std::string ehlo_reply(const std::vector<std::string>& extensions) {
  std::string out = extensions.empty() ? "250 scripted.test\r\n" : "250-scripted.test\r\n";
  for (std::size_t i = 0; i < extensions.size(); ++i)
    out += (i + 1 < extensions.size() ? "250-" : "250 ") + extensions[i] + "\r\n";
  return out;
}

std::vector<ScriptStep> opened_script(std::vector<std::string> extensions, const std::vector<ScriptStep>& rest) {
  extensions.push_back("AUTH PLAIN");
  std::vector<ScriptStep> steps = {{ehlo_reply({"STARTTLS"})},
                                   {"220 go ahead\r\n", ScriptStep::After::StartTls},
                                   {ehlo_reply(extensions)},
                                   {"235 ok\r\n"}};
  steps.insert(steps.end(), rest.begin(), rest.end());
  return steps;
}

std::vector<std::string> opened_lines(const std::string& user, const std::string& password) {
  std::string token;
  // NULs are appended as single characters, because `+= "\0"` would append nothing.
  token += '\0';
  token += user;
  token += '\0';
  token += password;
  return {"EHLO [127.0.0.1]", "STARTTLS", "EHLO [127.0.0.1]", "AUTH PLAIN " + encode_base64(token)};
}

ScriptedSmtpServer::ScriptedSmtpServer(const lab::TestCa& ca, ScriptStep greeting, std::vector<ScriptStep> steps,
                                       bool implicit_tls)
    : greeting_(std::move(greeting)),
      steps_(std::move(steps)),
      peer_(ca.localhost(), [this](lab::PeerConnection& c, int) { serve(c); }, implicit_tls) {}

void ScriptedSmtpServer::serve(lab::PeerConnection& client) const {
  client.send(greeting_.reply);
  if (greeting_.after == ScriptStep::After::Close) return client.close();
  for (const auto& step : steps_) {
    auto line = client.read_line();
    while (line && step.data_block && *line != ".") line = client.read_line();
    if (!line) return;
    // A StartTls step's reply goes out before the handshake, which the client begins only after
    // reading it.
    client.send(step.reply);
    if (step.after == ScriptStep::After::Close) return client.close();
    if (step.after == ScriptStep::After::StartTls && !client.start_tls()) return;
  }
  // Past the script: QUIT is answered, anything else refused.
  while (auto line = client.read_line()) {
    if (*line == "QUIT") return client.send("221 bye\r\n");
    client.send("502 not in the script\r\n");
  }
}

}  // namespace tolvard::smtp_test
