#pragma once
#include <chrono>

namespace tolvard::net {

// A half-open connection must not block a command for ever: every connect
// attempt and every single read or write waits at most this long for
// progress. A slow transfer that keeps moving is not cut off by this; an
// IMAP command also has a total deadline (imap::CommandLimits).
inline constexpr std::chrono::milliseconds kIoTimeout{60'000};

// Size of the read buffer and of the write buffer of a buffered stream.
inline constexpr std::size_t kStreamBufferSize = 8192;

}  // namespace tolvard::net
