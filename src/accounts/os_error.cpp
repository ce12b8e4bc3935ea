#include "os_error.hpp"

#include <cstring>
#include <fmt/format.h>

namespace tolvard {

std::string os_error_text(int error_number) {
  char buf[256];
  const char* message = strerror_r(error_number, buf, sizeof buf);  // the GNU form returns the text
  return fmt::format("{} (os error {})", message, error_number);
}

}  // namespace tolvard
