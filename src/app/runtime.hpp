#pragma once
// The async runtime of the command futures: a fixed set of worker threads
// that run the short steps of the futures, and a separate blocking pool for
// the network bodies. The pool starts a thread when a body arrives and no
// pool thread is idle, up to `max_blocking` (512 by default); further bodies
// wait in its queue. Idle pool threads end after a keep-alive period.
//
// Shutdown (the destructor): bodies still queued are cancelled (their
// `on_cancel` runs instead of the body), running bodies are waited for, then
// the workers drain their queue and end.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tolvard {

class Runtime {
 public:
  struct Options {
    unsigned workers = 0;  // 0: one per hardware thread
    unsigned max_blocking = 512;
    std::chrono::milliseconds keep_alive{10'000};
  };

  Runtime();
  explicit Runtime(Options options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `job` on a worker thread; never waits for it.
  void spawn(std::function<void()> job);
  // Queues `body` for the blocking pool. Exactly one of `body` and
  // `on_cancel` runs.
  void spawn_blocking(std::function<void()> body, std::function<void()> on_cancel);
  // Ids of tasks, as the join-failure texts show them.
  std::uint64_t next_task_id();

  // Figures for benchmarks and tests.
  unsigned blocking_threads() const;
  unsigned blocking_threads_peak() const;

 private:
  struct BlockingJob {
    std::uint64_t serial;
    std::function<void()> body;
    std::function<void()> on_cancel;
  };
  void worker_loop();
  void blocking_loop();

  Options options_;

  mutable std::mutex work_mutex_;
  std::condition_variable work_ready_;
  std::deque<std::function<void()>> work_;
  bool work_stop_ = false;
  std::vector<std::thread> workers_;

  mutable std::mutex pool_mutex_;
  std::condition_variable pool_ready_;
  std::condition_variable pool_drained_;
  std::deque<BlockingJob> pool_queue_;
  unsigned pool_threads_ = 0;
  unsigned pool_idle_ = 0;
  unsigned pool_peak_ = 0;
  std::uint64_t pool_serial_ = 0;
  bool pool_stop_ = false;

  std::mutex id_mutex_;
  std::uint64_t last_id_ = 0;
};

}  // namespace tolvard
