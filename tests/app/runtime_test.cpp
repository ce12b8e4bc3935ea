// The runtime and the command futures: replies, the worker being free while
// a body blocks, the pool's limit, and the panic net's texts.
#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <regex>
#include <stdexcept>

#include "command_future.hpp"
#include "join_failure.hpp"
#include "runtime.hpp"

namespace tolvard {
namespace {

// Collects the replies of one or more futures.
struct Replies {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Result<std::string>> got;

  // The callback keeps a pointer to this object, so a Replies must outlive the futures it serves.
  // Replies are stored in order of arrival, not of spawning.
  Reply reply() {
    return [this](Result<std::string> r) {
      std::lock_guard lock(mutex);
      got.push_back(std::move(r));
      // Notified under the lock, so a waiter cannot return and destroy the condition variable
      // while it is still being used here.
      changed.notify_all();
    };
  }
  // More than n replies also satisfy the wait, so a test that needs an exact number checks
  // got.size() afterwards.
  void wait_for(std::size_t n) {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return got.size() >= n; }));
  }
};

// The body is taken by value and so lives in the coroutine's frame, after the caller's lambda is
// gone. At co_await the future is suspended while the pool runs the body; its Result, value or
// error, then becomes the reply.
CommandFuture body_then_reply(Runtime& rt, std::function<Result<std::string>()> body) {
  auto call = blocking(rt, std::move(body));
  auto out = co_await call;
  co_return out;
}

// The body succeeds with 1, so the throw comes from the coroutine itself after it has resumed, not
// from the pool.
CommandFuture throws_after_body(Runtime& rt) {
  auto call = blocking(rt, [] { return Result<int>(1); });
  auto out = co_await call;
  if (out) throw std::logic_error("after-step broke");
  co_return "null";
}

TEST(Runtime, BodyRunsOnThePoolAndTheWorkerIsFreeWhileItBlocks) {
  Runtime rt(Runtime::Options{.workers = 1});
  // Two bodies that only finish together: with the single worker held by the
  // first future, the second could never start its body.
  std::latch both_running(2);
  Replies replies;
  for (int i = 0; i < 2; ++i) {
    // i is copied because the loop moves on before the body runs; the latch is shared by
    // reference.
    spawn_future(rt, body_then_reply(rt, [&, i]() -> Result<std::string> {
                   both_running.arrive_and_wait();
                   return std::to_string(i);
                 }),
                 replies.reply());
  }
  replies.wait_for(2);
  ASSERT_EQ(replies.got.size(), 2u);
  for (auto& r : replies.got) EXPECT_TRUE(r.has_value());
}

TEST(Runtime, ErrorsOfTheBodyPassUnchanged) {
  Runtime rt;
  Replies replies;
  spawn_future(rt, body_then_reply(rt, []() -> Result<std::string> { return fail("账号不存在"); }), replies.reply());
  replies.wait_for(1);
  EXPECT_EQ(replies.got[0].error(), "账号不存在");
}

TEST(Runtime, PanicsBecomeTheJoinFailureTexts) {
  Runtime rt;
  struct Case {
    std::function<Result<std::string>()> body;
    std::string pattern;
  };
  // The patterns escape twice: the message ends in one backslash, quoting makes that two, and the
  // regex needs four to match them. The thrown int carries no text, so its reply ends after
  // "panicked".
  std::vector<Case> cases = {
      {[]() -> Result<std::string> { throw std::runtime_error("boom \"x\"\\"); },
       R"(task \d+ panicked with message "boom \\"x\\"\\\\")"},
      {[]() -> Result<std::string> { throw std::string("plain"); }, R"(task \d+ panicked with message "plain")"},
      {[]() -> Result<std::string> { throw 42; }, R"(task \d+ panicked)"},
  };
  for (auto& c : cases) {
    Replies replies;
    spawn_future(rt, body_then_reply(rt, c.body), replies.reply());
    replies.wait_for(1);
    ASSERT_FALSE(replies.got[0].has_value());
    EXPECT_TRUE(std::regex_match(replies.got[0].error(), std::regex(c.pattern))) << replies.got[0].error();
  }
}

TEST(Runtime, AnExceptionInAnyStepStillRepliesOnce) {
  Runtime rt;
  Replies replies;
  spawn_future(rt, throws_after_body(rt), replies.reply());
  replies.wait_for(1);
  // wait_for(1) is content with the first reply; the pause gives a second one time to show up
  // before the count is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(replies.got.size(), 1u);
  EXPECT_TRUE(std::regex_match(replies.got[0].error(), std::regex(R"(task \d+ panicked with message "after-step broke")")));
}

TEST(Runtime, PoolGrowsToItsLimitAndQueuesTheRest) {
  Runtime rt(Runtime::Options{.max_blocking = 3});
  std::promise<void> release;
  // Each body holds its own copy of the shared future, so one set_value lets all ten go.
  std::shared_future<void> released = release.get_future().share();
  Replies replies;
  for (int i = 0; i < 10; ++i) {
    spawn_future(rt, body_then_reply(rt, [released]() -> Result<std::string> {
                   released.wait();
                   return "null";
                 }),
                 replies.reply());
  }
  while (rt.blocking_threads() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // With three threads up and seven bodies still queued, the pause gives a fourth thread the
  // chance to appear.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rt.blocking_threads_peak(), 3u);
  release.set_value();
  replies.wait_for(10);
  EXPECT_EQ(rt.blocking_threads_peak(), 3u);
}

TEST(Runtime, ShutdownCancelsQueuedBodiesAndWaitsForRunningOnes) {
  // Held by pointer so that the test chooses when, and on which thread, the runtime is destroyed.
  auto rt = std::make_unique<Runtime>(Runtime::Options{.max_blocking = 1});
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch started(1);
  Replies replies;
  spawn_future(*rt, body_then_reply(*rt, [&, released]() -> Result<std::string> {
                 started.count_down();
                 released.wait();
                 return "\"ran\"";
               }),
               replies.reply());
  started.wait();
  spawn_future(*rt, body_then_reply(*rt, []() -> Result<std::string> { return "\"never\""; }), replies.reply());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the second body is queued
  // Destruction waits for the running body, which waits for release; done on this thread it would
  // never reach the set_value below.
  std::thread stopper([&] { rt.reset(); });
  // The first reply arrives while the first body is still blocked, so it must be the cancelled
  // one; "ran" can only follow as got[1].
  replies.wait_for(1);
  EXPECT_TRUE(std::regex_match(replies.got[0].error(), std::regex(R"(task \d+ was cancelled)")));
  release.set_value();
  stopper.join();
  ASSERT_EQ(replies.got.size(), 2u);
  EXPECT_EQ(replies.got[1].value(), "\"ran\"");
}

TEST(PanicMessage, QuotesAndEscapesLikeTheRuntime) {
  struct Case {
    std::string in, out;
  };
  // The explicit length 8 keeps the trailing NUL in the string. The bytes e2 80 8b are U+200B,
  // which is invisible and so escaped, while é and the Chinese text pass unchanged.
  std::vector<Case> cases = {
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {std::string("t\tr\rn\nz\0", 8), R"("t\tr\rn\nz\0")"},
      {"\x01\x7f", R"("\u{1}\u{7f}")"},
      {"读取失败 é", R"("读取失败 é")"},
      {"\xe2\x80\x8b", R"("\u{200b}")"},
  };
  for (auto& c : cases) EXPECT_EQ(quote_panic_message(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tolvard
