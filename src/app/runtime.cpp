#include "runtime.hpp"

#include <algorithm>

namespace tolvard {

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options options) : options_(options) {
  unsigned n = options_.workers ? options_.workers : std::max(1u, std::thread::hardware_concurrency());
  workers_.reserve(n);
  for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { worker_loop(); });
}

Runtime::~Runtime() {
  std::deque<BlockingJob> cancelled;
  {
    std::unique_lock lock(pool_mutex_);
    pool_stop_ = true;
    cancelled.swap(pool_queue_);
  }
  pool_ready_.notify_all();
  for (auto& job : cancelled) job.on_cancel();
  {
    // Pool threads are detached; wait until the last one has left its loop
    // so that every continuation it posts reaches the workers below.
    std::unique_lock lock(pool_mutex_);
    pool_drained_.wait(lock, [this] { return pool_threads_ == 0; });
  }
  {
    std::lock_guard lock(work_mutex_);
    work_stop_ = true;
  }
  work_ready_.notify_all();
  for (auto& t : workers_) t.join();
}

void Runtime::spawn(std::function<void()> job) {
  {
    std::lock_guard lock(work_mutex_);
    work_.push_back(std::move(job));
  }
  work_ready_.notify_one();
}

void Runtime::worker_loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(work_mutex_);
      work_ready_.wait(lock, [this] { return work_stop_ || !work_.empty(); });
      if (work_.empty()) return;  // stopping, and nothing left to run
      job = std::move(work_.front());
      work_.pop_front();
    }
    job();
  }
}

void Runtime::spawn_blocking(std::function<void()> body, std::function<void()> on_cancel) {
  bool start_thread = false;
  std::uint64_t serial = 0;
  {
    std::lock_guard lock(pool_mutex_);
    if (!pool_stop_) {
      serial = ++pool_serial_;
      pool_queue_.push_back({serial, std::move(body), std::move(on_cancel)});
      if (pool_idle_ < pool_queue_.size() && pool_threads_ < options_.max_blocking) {
        ++pool_threads_;
        pool_peak_ = std::max(pool_peak_, pool_threads_);
        start_thread = true;
      }
      on_cancel = nullptr;
    }
  }
  if (on_cancel) {  // the runtime is shutting down: cancel outside the lock
    on_cancel();
    return;
  }
  if (start_thread) {
    try {
      std::thread([this] { blocking_loop(); }).detach();
    } catch (...) {
      // No thread for the pool: with none left to take the body, hand the
      // failure to the caller (its future replies the panic text).
      std::unique_lock lock(pool_mutex_);
      --pool_threads_;
      auto mine = std::find_if(pool_queue_.begin(), pool_queue_.end(),
                               [&](const BlockingJob& j) { return j.serial == serial; });
      if (pool_threads_ == 0 && mine != pool_queue_.end()) {
        pool_queue_.erase(mine);
        if (pool_stop_) pool_drained_.notify_all();
        throw;
      }
    }
  } else {
    pool_ready_.notify_one();
  }
}

void Runtime::blocking_loop() {
  std::unique_lock lock(pool_mutex_);
  for (;;) {
    ++pool_idle_;
    bool woke = pool_ready_.wait_for(lock, options_.keep_alive,
                                     [this] { return pool_stop_ || !pool_queue_.empty(); });
    --pool_idle_;
    if (!woke || pool_queue_.empty()) break;  // idle too long, or stopping
    BlockingJob job = std::move(pool_queue_.front());
    pool_queue_.pop_front();
    lock.unlock();
    job.body();
    job = {};
    lock.lock();
  }
  --pool_threads_;
  if (pool_threads_ == 0) pool_drained_.notify_all();
}

std::uint64_t Runtime::next_task_id() {
  std::lock_guard lock(id_mutex_);
  return ++last_id_;
}

unsigned Runtime::blocking_threads() const {
  std::lock_guard lock(pool_mutex_);
  return pool_threads_;
}

unsigned Runtime::blocking_threads_peak() const {
  std::lock_guard lock(pool_mutex_);
  return pool_peak_;
}

}  // namespace tolvard
