#pragma once
// Command futures as C++ coroutines, so that a future reads as its steps:
//
//   CommandFuture fetch(...) {
//     auto args = ...;                                   // on a worker
//     auto fetched = co_await blocking(rt, [..] { ... });  // on the pool
//     ...after-steps...                                  // on a worker
//     co_return reply_json;
//   }
//
// The panic net: whatever a future does, its request is answered once. An
// exception escaping any step replies "task {id} panicked ...", a future
// dropped by the runtime unanswered replies "task {id} was cancelled".
#include <coroutine>
#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "join_failure.hpp"
#include "reply.hpp"
#include "result.hpp"
#include "runtime.hpp"

namespace tolvard {

class CommandFuture {
 public:
  struct promise_type {
    Reply reply;
    std::uint64_t task_id = 0;
    bool replied = false;

    CommandFuture get_return_object() noexcept {
      return CommandFuture(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_value(Result<std::string> result) { send(std::move(result)); }
    void unhandled_exception() noexcept { send(fail(panic_text(task_id, std::current_exception()))); }
    ~promise_type() { send(fail(cancelled_text(task_id))); }

    void send(Result<std::string> result) noexcept {
      if (replied || !reply) return;
      replied = true;
      try {
        reply(std::move(result));
      } catch (...) {
        // A host whose reply throws has lost the request already.
      }
    }
  };

  CommandFuture(CommandFuture&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  CommandFuture& operator=(CommandFuture&&) = delete;
  ~CommandFuture() {
    if (handle_) handle_.destroy();  // never started: replies "cancelled"
  }

  // Runs the future detached on the runtime's workers; `reply` gets its result.
  friend void spawn_future(Runtime& runtime, CommandFuture future, Reply reply) {
    auto handle = std::exchange(future.handle_, {});
    handle.promise().reply = std::move(reply);
    handle.promise().task_id = runtime.next_task_id();
    runtime.spawn([handle] { handle.resume(); });
  }

 private:
  explicit CommandFuture(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// Keep the awaiter in a named variable: g++ 12 mishandles the lifetime of a
// temporary awaiter whose captures own memory.
// `auto call = blocking(runtime, body); co_await call;` runs body() (returning some Result<T>)
// on the blocking pool and resumes on a worker with its result, or with the
// join-failure text when the body threw or was cancelled. The waiting future
// holds no thread meanwhile.
template <class Body>
class BlockingCall {
 public:
  using Out = std::invoke_result_t<Body&>;

  BlockingCall(Runtime& runtime, Body body) : runtime_(runtime), body_(std::in_place, std::move(body)) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    id_ = runtime_.next_task_id();
    runtime_.spawn_blocking(
        [this, waiting] {
          try {
            out_.emplace((*body_)());
          } catch (...) {
            out_.emplace(fail(panic_text(id_, std::current_exception())));
          }
          body_.reset();  // what the body holds (a password) ends with it
          runtime_.spawn([waiting] { waiting.resume(); });
        },
        [this, waiting] {
          out_.emplace(fail(cancelled_text(id_)));
          runtime_.spawn([waiting] { waiting.resume(); });
        });
  }
  Out await_resume() { return std::move(*out_); }

 private:
  Runtime& runtime_;
  std::optional<Body> body_;
  std::uint64_t id_ = 0;
  std::optional<Out> out_;
};

template <class Body>
BlockingCall<Body> blocking(Runtime& runtime, Body body) {
  return BlockingCall<Body>(runtime, std::move(body));
}

}  // namespace tolvard
