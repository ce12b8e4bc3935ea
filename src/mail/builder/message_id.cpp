#include "builder/message_id.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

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
  // Without getrandom (a very old kernel) the library's own source fills the
  // rest: an id must never be all zeros, or every message would share it.
  if (got < bytes.size()) {
    std::random_device source;
    for (std::size_t i = got; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(source());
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
