#include "net/os_error.hpp"

#include <fmt/format.h>

#include <cstring>

namespace tolvard::net {

std::string os_error_text(int code) {
  char buf[256];
  // GNU strerror_r may return a static text instead of filling buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  return fmt::format("{} (os error {})", text, code);
}

}  // namespace tolvard::net
