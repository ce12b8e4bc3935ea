#pragma once
// A minimal HTTP/1.1 client for tests and benchmarks that talk to a local
// server: one request per connection (Connection: close), the whole
// response read, or a streamed response read in pieces (Server-Sent Events).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tolvard::lab {

struct HttpResponse {
  int status = 0;  // 0: no response (connection failed)
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string header(const std::string& name) const;  // case-insensitive; "" if absent
};

struct HttpRequest {
  std::string method = "GET";
  std::string target = "/";  // path and query
  std::vector<std::pair<std::string, std::string>> headers;  // Host is added unless given
  std::string body;
};

HttpResponse http_request(std::uint16_t port, const HttpRequest& request);

// Sends a GET and hands every piece of the response's raw bytes (after the
// headers) to `on_data` until it returns false or the server closes.
void http_stream(std::uint16_t port, const HttpRequest& request, const std::function<bool(const std::string&)>& on_data);

}  // namespace tolvard::lab
