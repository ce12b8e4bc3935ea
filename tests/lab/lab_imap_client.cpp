/*
 * Talks IMAP over TLS, one command at a time: send a tagged line, then read until the line with
 * that tag comes back. Incoming bytes gather in buffer_, from which read_line and read_bytes take
 * what they need. On top of them read_response joins a line with its literals, and finish sorts
 * untagged responses from the tagged result. command and append draw tags from the same counter,
 * and both rely on the constructor having finished the handshake, read the greeting and logged in.
 */
#include "lab_imap_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tolvard::lab {
namespace {

// "... {123}" at the end of a line announces a literal of 123 bytes.
bool literal_size(const std::string& line, std::size_t& n) {
  // In "BODY[] {5}" the brace is at index 7 and the size is 10, so the digits are the 10 - 7 - 2 =
  // 1 character from index 8. "{}" is no literal, and n is set only when the result is true.
  if (line.empty() || line.back() != '}') return false;
  auto open = line.rfind('{');
  if (open == std::string::npos || open + 2 > line.size() - 1) return false;
  std::string digits = line.substr(open + 1, line.size() - open - 2);
  // "{5+}" is the non-synchronising form and announces the same five bytes.
  if (!digits.empty() && digits.back() == '+') digits.pop_back();
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  n = std::stoul(digits);
  return true;
}

}  // namespace

std::string imap_quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Within a quoted string only the quote and the backslash are escaped. CR and LF cannot be
    // written in one and pass through unchanged, so s must not hold them.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

LabImapClient::LabImapClient(std::uint16_t port, const std::filesystem::path& ca_cert,
                             const std::string& user, const std::string& password) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    throw std::runtime_error("lab IMAP: cannot connect to port " + std::to_string(port));
  }
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_ || SSL_CTX_load_verify_locations(ctx_, ca_cert.c_str(), nullptr) != 1) {
    throw std::runtime_error("lab IMAP: cannot load the lab CA");
  }
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  ssl_ = SSL_new(ctx_);
  SSL_set_fd(ssl_, fd_);
  // This name only tells the server which host is wanted; SSL_set1_host is what makes the
  // handshake fail on a certificate for another name.
  SSL_set_tlsext_host_name(ssl_, "localhost");
  SSL_set1_host(ssl_, "localhost");
  if (SSL_connect(ssl_) != 1) throw std::runtime_error("lab IMAP: TLS handshake failed");
  read_line();  // greeting
  command("LOGIN " + imap_quoted(user) + " " + imap_quoted(password));
}

LabImapClient::~LabImapClient() {
  if (ssl_) {
    // The server may already be gone, and an exception must not leave the destructor, so a failed
    // LOGOUT is dropped.
    try {
      command("LOGOUT");
    } catch (const std::runtime_error&) {
    }
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
  }
  if (ctx_) SSL_CTX_free(ctx_);
  // SSL_set_fd leaves the descriptor with us, so SSL_free has not closed it.
  if (fd_ >= 0) ::close(fd_);
}

void LabImapClient::write(const std::string& bytes) {
  if (SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) <= 0) {
    throw std::runtime_error("lab IMAP: write failed");
  }
}

std::string LabImapClient::read_bytes(std::size_t n) {
  while (buffer_.size() < n) {
    char buf[16384];
    int got = SSL_read(ssl_, buf, sizeof buf);
    if (got <= 0) throw std::runtime_error("lab IMAP: connection closed");
    buffer_.append(buf, static_cast<std::size_t>(got));
  }
  // Bytes read beyond n stay in buffer_ for the next call.
  std::string out = buffer_.substr(0, n);
  buffer_.erase(0, n);
  return out;
}

std::string LabImapClient::read_line() {
  for (;;) {
    auto end = buffer_.find("\r\n");
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 2);
      return line;
    }
    char buf[16384];
    int got = SSL_read(ssl_, buf, sizeof buf);
    if (got <= 0) throw std::runtime_error("lab IMAP: connection closed");
    buffer_.append(buf, static_cast<std::size_t>(got));
  }
}

LabImapClient::Response LabImapClient::read_response(std::string line) {
  Response r;
  std::size_t n = 0;
  // A literal may itself hold CRLF, so it is taken by count, not by line. "* 1 FETCH (BODY[] {5}",
  // five bytes and then ")" give the text "* 1 FETCH (BODY[] {5})" and one literal.
  while (literal_size(line, n)) {
    r.text += line;
    r.literals.push_back(read_bytes(n));
    line = read_line();
  }
  r.text += line;
  return r;
}

std::string LabImapClient::finish(const std::string& tag, bool no_is_fine, std::vector<Response>* out) {
  for (;;) {
    Response r = read_response(read_line());
    // The space after the tag keeps L1 from matching a line tagged L10.
    if (r.text.starts_with(tag + " ")) {
      std::string status = r.text.substr(tag.size() + 1);
      if (status.starts_with("OK") || (no_is_fine && status.starts_with("NO"))) return status;
      throw std::runtime_error("lab IMAP: " + status);
    }
    if (out && r.text.starts_with("* ")) out->push_back(std::move(r));
  }
}

std::vector<LabImapClient::Response> LabImapClient::command(const std::string& line, bool no_is_fine) {
  std::string tag = "L" + std::to_string(++next_tag_);
  write(tag + " " + line + "\r\n");
  std::vector<Response> out;
  finish(tag, no_is_fine, &out);
  return out;
}

void LabImapClient::append(const std::string& mailbox, const std::string& flags, const std::string& content) {
  std::string tag = "L" + std::to_string(++next_tag_);
  write(tag + " APPEND " + imap_quoted(mailbox) + (flags.empty() ? "" : " " + flags) + " {" +
        std::to_string(content.size()) + "}\r\n");
  // The literal may go out only after the server's "+". Untagged lines before it are skipped,
  // while a line with our tag means the server has ended the command already.
  for (;;) {
    std::string line = read_line();
    if (line.starts_with("+")) break;
    if (line.starts_with(tag + " ")) throw std::runtime_error("lab IMAP: APPEND refused: " + line);
  }
  // The added CRLF ends the command line and is not part of the announced size.
  write(content + "\r\n");
  finish(tag, false, nullptr);
}

}  // namespace tolvard::lab
