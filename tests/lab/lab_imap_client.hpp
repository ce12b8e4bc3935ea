#pragma once
// The lab's own minimal IMAP client, for putting messages into and reading
// them back from a server whose storage the tests cannot read as files
// (Cyrus). Independent of the client under test, so a fault there cannot
// hide itself. Throws std::runtime_error on any failure.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace tolvard::lab {

class LabImapClient {
 public:
  // TLS to 127.0.0.1:port, verified as "localhost" against ca_cert, then LOGIN.
  LabImapClient(std::uint16_t port, const std::filesystem::path& ca_cert, const std::string& user,
                const std::string& password);
  ~LabImapClient();
  LabImapClient(const LabImapClient&) = delete;
  LabImapClient& operator=(const LabImapClient&) = delete;

  // One untagged response: its text with each literal left as "{n}", and
  // the literals' bytes in order.
  struct Response {
    std::string text;
    std::vector<std::string> literals;
  };
  // Sends one command (without tag) and returns its untagged responses;
  // throws unless the server answers OK, or NO when no_is_fine.
  std::vector<Response> command(const std::string& line, bool no_is_fine = false);
  // APPEND with a synchronising literal; flags like "(\\Seen)" or "".
  void append(const std::string& mailbox, const std::string& flags, const std::string& content);

 private:
  std::string read_line();
  std::string read_bytes(std::size_t n);
  void write(const std::string& bytes);
  Response read_response(std::string first_line);
  std::string finish(const std::string& tag, bool no_is_fine, std::vector<Response>* out);

  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  std::string buffer_;
  unsigned next_tag_ = 0;
};

// A mailbox name as an IMAP quoted string.
std::string imap_quoted(const std::string& s);

}  // namespace tolvard::lab
