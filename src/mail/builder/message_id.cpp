#include "builder/message_id.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include <fmt/format.h>

namespace tolvard {
namespace {

std::array<std::uint8_t, 16> random_bytes() {
  std::array<std::uint8_t, 16> bytes{};
  // For up to 256 bytes getrandom only ever stops for a signal.
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR) break;
  }
  return bytes;
}

}  // namespace

std::string new_message_id(std::string_view from_address) {
  const std::size_t at = from_address.rfind('@');
  std::string_view domain = at == std::string_view::npos ? std::string_view() : from_address.substr(at + 1);
  if (domain.empty()) domain = "localhost";
  std::string id = "<";
  for (std::uint8_t b : random_bytes()) id += fmt::format("{:02x}", b);
  return fmt::format("{}@{}>", id, domain);
}

}  // namespace tolvard
