#pragma once
// The registry of running mail watchers: account id -> the stop flag shared
// with that account's watcher thread. Plain data here; the threads are
// started elsewhere. The lock is never held together with the Store lock.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tolvard {

// Set once to ask a watcher to end; read by its thread without a lock.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

struct Watchers {
  std::mutex lock;
  std::map<std::string, StopFlag> by_account;
};

}  // namespace tolvard
