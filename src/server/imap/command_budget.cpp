#include "imap/command_budget.hpp"

#include <fmt/format.h>

#include "imap/errors.hpp"

namespace tolvard::imap {

CommandBudget::CommandBudget(const CommandLimits& limits, net::NetStream& stream, bool collecting)
    : limits_(limits),
      stream_(stream),
      collecting_(collecting),
      deadline_(std::chrono::steady_clock::now() + limits.base_time) {
  stream_.set_deadline(deadline_);
}

CommandBudget::~CommandBudget() { stream_.set_deadline(std::nullopt); }

Result<void> CommandBudget::take_bytes(std::size_t n) {
  if (collecting_) {
    if (n > limits_.max_bytes - bytes_) return fail(fmt::format(kTooMuchData, limits_.max_bytes));
    bytes_ += n;
  }
  const std::size_t rate = limits_.slow_link_rate > 0 ? limits_.slow_link_rate : 1;
  deadline_ += std::chrono::microseconds(static_cast<long long>(n / rate * 1'000'000 + n % rate * 1'000'000 / rate));
  stream_.set_deadline(deadline_);
  return {};
}

Result<void> CommandBudget::take_untagged() {
  if (++untagged_ > limits_.max_untagged) return fail(fmt::format(kTooManyResponses, limits_.max_untagged));
  return {};
}

std::string CommandBudget::read_failure(std::string stream_error) const {
  return stream_.deadline_passed() ? std::string(kCommandTooSlow) : std::move(stream_error);
}

}  // namespace tolvard::imap
