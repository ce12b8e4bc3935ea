#include "driver_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace tolvard::testkit {
namespace {

std::string dechunk(const std::string& body) {
  std::string out;
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t eol = body.find("\r\n", pos);
    if (eol == std::string::npos) break;
    std::size_t size = std::strtoul(body.substr(pos, eol - pos).c_str(), nullptr, 16);
    if (size == 0) break;
    out += body.substr(eol + 2, size);
    // Steps over the size line, the data and the CRLF behind it: for "4\r\nWiki\r\n" eol is 1 and
    // the next chunk starts at 9.
    pos = eol + 2 + size + 2;
  }
  return out;
}

}  // namespace

HttpReply http_request(int port, const std::string& method, const std::string& path, const std::string& body) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return {};
  }
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (method == "POST") request += "Content-Type: application/json; charset=utf-8\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  for (std::size_t sent = 0; sent < request.size();) {
    ssize_t n = write(fd, request.data() + sent, request.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string response;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) response.append(buf, static_cast<std::size_t>(n));
  close(fd);
  HttpReply reply;
  std::size_t head_end = response.find("\r\n\r\n");
  // "HTTP/1.1 200" is 12 characters, with the code at offset 9. A reply without a full head keeps
  // status 0.
  if (head_end == std::string::npos || response.size() < 12) return reply;
  reply.status = std::atoi(response.substr(9, 3).c_str());
  std::string head = response.substr(0, head_end);
  reply.body = response.substr(head_end + 4);
  // Header names ignore case, so only the head is lowered; the body was copied before.
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (head.find("transfer-encoding: chunked") != std::string::npos) reply.body = dechunk(reply.body);
  return reply;
}

}  // namespace tolvard::testkit
