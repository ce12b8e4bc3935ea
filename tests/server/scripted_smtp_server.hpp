#pragma once
// A scripted SMTP peer for the replies a real server will not give. It
// accepts one connection on 127.0.0.1, sends the greeting step, then for each
// step reads one command line (or a whole DATA block) and answers with the
// step's bytes exactly, which may be malformed, oversized or cut short.
// TLS uses the lab CA's certificate for "localhost".
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  ~ScriptedSmtpServer();

  std::uint16_t port() const { return port_; }
  // Every line the client sent, without line ends; waits for the end of the
  // connection first.
  std::vector<std::string> received();

 private:
  void serve();

  const lab::TestCa& ca_;
  ScriptStep greeting_;
  std::vector<ScriptStep> steps_;
  bool implicit_tls_;
  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

// Replies used by many scripts.
std::string ehlo_reply(const std::vector<std::string>& extensions);
// A STARTTLS opening that ends with an accepted AUTH PLAIN (the second EHLO
// announces `extensions` and AUTH PLAIN), followed by `rest`.
std::vector<ScriptStep> opened_script(std::vector<std::string> extensions, const std::vector<ScriptStep>& rest);
// The lines a client sends for that opening, for `user` and `password`.
std::vector<std::string> opened_lines(const std::string& user, const std::string& password);

}  // namespace tolvard::smtp_test
