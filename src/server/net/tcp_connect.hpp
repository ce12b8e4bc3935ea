#pragma once
// Name resolution and TCP connect: every resolved address is tried in the
// resolver's order, the last failure is the one reported.
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "net/unique_fd.hpp"
#include "result.hpp"

namespace tolvard::net {

inline constexpr const char* kNoAddresses = "could not resolve to any addresses";

struct SocketAddress {
  sockaddr_storage address{};
  socklen_t length = 0;
  int family = AF_UNSPEC;
};

// The addresses in order, the first that connects wins; each failure
// replaces the previous error. No address: "could not resolve to any
// addresses".
Result<UniqueFd> connect_first(const std::vector<SocketAddress>& addresses,
                               std::chrono::milliseconds timeout);

// Returns a connected, non-blocking socket. Each attempt waits at most
// `timeout`; an expired attempt fails with the ETIMEDOUT text.
Result<UniqueFd> connect_tcp(const std::string& host, std::uint16_t port,
                             std::chrono::milliseconds timeout);

}  // namespace tolvard::net
