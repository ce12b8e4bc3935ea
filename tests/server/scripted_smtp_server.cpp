#include "scripted_smtp_server.hpp"

#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "builder/strict_base64.hpp"

namespace tolvard::smtp_test {
namespace {

// One accepted connection, plain or TLS, read line by line.
class Peer {
 public:
  explicit Peer(int fd) : fd_(fd) {}
  ~Peer() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    if (ctx_) SSL_CTX_free(ctx_);
    ::close(fd_);
  }
  bool start_tls(const lab::TestCa& ca) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate_chain_file(ctx_, ca.localhost().cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, ca.localhost().key.c_str(), SSL_FILETYPE_PEM) != 1)
      return false;
    ssl_ = SSL_new(ctx_);
    SSL_set_fd(ssl_, fd_);
    return SSL_accept(ssl_) == 1;
  }
  bool send(const std::string& bytes) {
    if (bytes.empty()) return true;
    if (ssl_) return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // One line without its CRLF; false at the end of the connection.
  bool read_line(std::string& line) {
    for (;;) {
      const std::size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return true;
      }
      char chunk[4096];
      const int n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
      if (n <= 0) return false;
      buffer_.append(chunk, n);
    }
  }

 private:
  int fd_;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string buffer_;
};

}  // namespace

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
  token += '\0';
  token += user;
  token += '\0';
  token += password;
  return {"EHLO [127.0.0.1]", "STARTTLS", "EHLO [127.0.0.1]", "AUTH PLAIN " + encode_base64(token)};
}

ScriptedSmtpServer::ScriptedSmtpServer(const lab::TestCa& ca, ScriptStep greeting, std::vector<ScriptStep> steps,
                                       bool implicit_tls)
    : ca_(ca), greeting_(std::move(greeting)), steps_(std::move(steps)), implicit_tls_(implicit_tls) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listen_fd_, 4) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("scripted server cannot listen");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { serve(); });
}

ScriptedSmtpServer::~ScriptedSmtpServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listen_fd_);
}

std::vector<std::string> ScriptedSmtpServer::received() {
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return lines_;
}

void ScriptedSmtpServer::serve() {
  int fd = -1;
  while (!stop_ && fd < 0) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }
  if (fd < 0) return;
  timeval limit{10, 0};  // a client that stalls must not hang the test
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  Peer peer(fd);
  if (implicit_tls_ && !peer.start_tls(ca_)) return;
  if (!peer.send(greeting_.reply) || greeting_.after == ScriptStep::After::Close) return;
  auto record = [&](std::string& line) {
    if (!peer.read_line(line)) return false;
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    return true;
  };
  std::string line;
  for (const auto& step : steps_) {
    if (!record(line)) return;
    while (step.data_block && line != ".")
      if (!record(line)) return;
    if (!peer.send(step.reply)) return;
    if (step.after == ScriptStep::After::Close) return;
    if (step.after == ScriptStep::After::StartTls && !peer.start_tls(ca_)) return;
  }
  // Past the script: QUIT is answered, anything else refused.
  while (record(line)) {
    if (line == "QUIT") {
      peer.send("221 bye\r\n");
      return;
    }
    peer.send("502 not in the script\r\n");
  }
}

}  // namespace tolvard::smtp_test
