#pragma once
// A minimal HTTP/1.1 client for talking to WebKitWebDriver on 127.0.0.1.
#include <string>

namespace tolvard::testkit {

struct HttpReply {
  int status = 0;  // 0: no connection
  std::string body;
};

HttpReply http_request(int port, const std::string& method, const std::string& path, const std::string& body = "");

}  // namespace tolvard::testkit
