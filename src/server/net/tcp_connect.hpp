#pragma once
// Name resolution and TCP connect: every resolved address is tried in the
// resolver's order, the last failure is the one reported.
#include <chrono>
#include <cstdint>
#include <string>

#include "net/unique_fd.hpp"
#include "result.hpp"

namespace tolvard::net {

inline constexpr const char* kNoAddresses = "could not resolve to any addresses";

// Returns a connected, non-blocking socket. Each attempt waits at most
// `timeout`; an expired attempt fails with the ETIMEDOUT text.
Result<UniqueFd> connect_tcp(const std::string& host, std::uint16_t port,
                             std::chrono::milliseconds timeout);

}  // namespace tolvard::net
