/*
 * Speaks just enough HTTP/1.1 over a plain loopback socket to send one request and read the
 * answer. http_request and http_stream share the path: connect, send the whole request, collect
 * bytes, and let parse_head cut off the head once it is complete. The first reads until the server
 * closes and then undoes chunking; the second passes bytes on as they arrive. Each request asks
 * for Connection: close, because without it a server could keep the connection open and the
 * reading loops would go on waiting.
 */
#include "http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tolvard::lab {
namespace {

int connect_local(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool send_request(int fd, std::uint16_t port, const HttpRequest& r) {
  std::string text = fmt::format("{} {} HTTP/1.1\r\n", r.method, r.target);
  bool has_host = false;
  // The name check ignores case, so a caller's "host" suppresses the default as well and no second
  // Host is added.
  for (auto& [k, v] : r.headers) {
    if (strcasecmp(k.c_str(), "Host") == 0) has_host = true;
    text += k + ": " + v + "\r\n";
  }
  if (!has_host) text += fmt::format("Host: 127.0.0.1:{}\r\n", port);
  text += fmt::format("Content-Length: {}\r\nConnection: close\r\n\r\n", r.body.size());
  text += r.body;
  std::string_view rest = text;
  while (!rest.empty()) {
    // send may take only part of the text, so the loop drops what went out and offers the rest.
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test program.
    ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Splits the head off `raw` once it is complete; false while incomplete.
bool parse_head(std::string& raw, HttpResponse& out) {
  auto end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::string head = raw.substr(0, end);
  raw.erase(0, end + 4);
  std::size_t line_end = head.find("\r\n");
  std::string status_line = head.substr(0, line_end);
  // In "HTTP/1.1 200 OK" the code starts at offset 9, and 12 characters are the least that hold
  // three digits there; a shorter line leaves status at 0.
  if (status_line.size() >= 12) out.status = std::atoi(status_line.c_str() + 9);
  std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    std::size_t next = head.find("\r\n", pos);
    if (next == std::string::npos) next = head.size();
    std::string line = head.substr(pos, next - pos);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      out.headers.emplace_back(line.substr(0, colon), value);
    }
    pos = next + 2;
  }
  return true;
}

// Joins the chunks: for "5\r\nhello\r\n0\r\n\r\n" the size is 5, "hello" is copied and pos moves
// to 1 + 2 + 5 + 2 = 10, where size 0 ends the loop.
std::string dechunk(const std::string& body) {
  std::string out;
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t line_end = body.find("\r\n", pos);
    if (line_end == std::string::npos) break;
    std::size_t size = std::stoul(body.substr(pos, line_end - pos), nullptr, 16);
    if (size == 0) break;
    out += body.substr(line_end + 2, size);
    pos = line_end + 2 + size + 2;
  }
  return out;
}

}  // namespace

std::string HttpResponse::header(const std::string& name) const {
  for (auto& [k, v] : headers) {
    if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
  }
  return {};
}

HttpResponse http_request(std::uint16_t port, const HttpRequest& request) {
  HttpResponse out;
  int fd = connect_local(port);
  if (fd < 0) return out;
  if (send_request(fd, port, request)) {
    std::string raw;
    char buffer[16384];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) raw.append(buffer, static_cast<std::size_t>(n));
    if (parse_head(raw, out)) {
      out.body = out.header("Transfer-Encoding") == "chunked" ? dechunk(raw) : raw;
    }
  }
  ::close(fd);
  return out;
}

void http_stream(std::uint16_t port, const HttpRequest& request, const std::function<bool(const std::string&)>& on_data) {
  int fd = connect_local(port);
  if (fd < 0) return;
  if (send_request(fd, port, request)) {
    std::string raw;
    HttpResponse head;
    bool have_head = false;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
      raw.append(buffer, static_cast<std::size_t>(n));
      // Until the head is complete, raw keeps growing. The read that completes it may already hold
      // body bytes, which go to on_data at once; chunk framing stays in them.
      if (!have_head && !(have_head = parse_head(raw, head))) continue;
      if (!raw.empty() && !on_data(raw)) break;
      raw.clear();
    }
  }
  ::close(fd);
}

}  // namespace tolvard::lab
