/*
 * Formats an errno value through GNU strerror_r, whose returned pointer need not point into the
 * local buffer.
 */
#include "os_error.hpp"

#include <fmt/format.h>

#include <cstring>

namespace tolvard {

std::string os_error_text(int error_number) {
  char buffer[256];
  const char* message = strerror_r(error_number, buffer, sizeof buffer);  // GNU form
  return fmt::format("{} (os error {})", message, error_number);
}

}  // namespace tolvard
