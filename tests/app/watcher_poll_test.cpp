// The watcher on servers that do not offer IDLE: it polls the inbox with
// NOOP and never says IDLE (run under with-keyring.sh for the passwords).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "cyrus_lab.hpp"
#include "fake_imap.hpp"
#include "imap/imap_session.hpp"
#include "password_entry.hpp"
#include "watcher.hpp"

namespace tolvard {
namespace {

// Collects new-mail payloads from the watcher's thread and drops other events. The sink points
// back here, so the watcher must have stopped before an Events goes away.
struct Events {
  std::mutex mutex;
  std::vector<std::string> payloads;
  EventSink sink() {
    return [this](std::string_view name, std::string_view payload) {
      std::lock_guard lock(mutex);
      if (name == "new-mail") payloads.emplace_back(payload);
    };
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return payloads.size();
  }
};

// Checks every 20 ms, 50 times a second: 10 seconds make 500 tries. The last call catches a change
// during the final sleep.
bool eventually(const std::function<bool()>& ok, int seconds = 10) {
  for (int i = 0; i < seconds * 50; ++i) {
    if (ok()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ok();
}

// Sets the watcher's stop flag; true once its thread has let go of it.
bool stop_and_wait(Watchers& watchers, const std::string& id) {
  StopFlag flag;
  {
    // The lock covers only the copying of the flag, not the wait below; at() throws for an id that
    // was never started.
    std::lock_guard lock(watchers.lock);
    flag = watchers.by_account.at(id);
  }
  flag->store(true);
  return eventually([&] { return flag.use_count() == 2; });  // ours and the registry's
}

WatchTimings short_timings() {
  WatchTimings t;
  t.idle_timeout = std::chrono::milliseconds(1500);
  t.backoff_step = std::chrono::milliseconds(50);
  t.poll_interval = std::chrono::milliseconds(100);
  return t;
}

class WatcherPollTest : public ::testing::Test {
 protected:
  // One CA serves the whole suite, trusted before any test opens a TLS connection.
  static void SetUpTestSuite() {
    ca_ = new lab::TestCa();
    ca_->trust_in_this_process();
  }
  static void TearDownTestSuite() { delete ca_; }
  static lab::TestCa* ca_;
};
lab::TestCa* WatcherPollTest::ca_ = nullptr;

TEST_F(WatcherPollTest, CountsArrivalsAcrossExpungesAndNeverSendsIdle) {
  FakeImap fake(*ca_);
  fake.capabilities = "IMAP4rev1 UIDPLUS";
  fake.exists = 3;
  // Shared with the handler, because the fake server is declared earlier and so outlives this
  // local.
  auto noops = std::make_shared<std::atomic<int>>(0);
  fake.on("NOOP", [noops](lab::PeerConnection& c, const std::string& tag, const std::string&) {
    // From 3 messages the count goes 3, then 2 and back to 3, 3, and 2. Only the second reply
    // brings an arrival, though its total equals the one before; comparing totals between polls
    // would miss it.
    static const std::vector<std::string> replies[] = {
        {},                             // nothing new
        {"* 2 EXPUNGE", "* 3 EXISTS"},  // one gone, one arrived: new mail
        {"* 3 EXISTS"},                 // the same count again
        {"* 1 EXPUNGE"},                // fewer
    };
    const int n = (*noops)++;
    std::string out;
    if (n < 4) {
      for (const auto& line : replies[n]) out += line + "\r\n";
    }
    // The untagged lines go ahead of the tagged OK, which ends the command's reply.
    c.send(out + tag + " OK NOOP done\r\n");
    return true;
  });
  fake.start();
  AccountConfig account = fake.account();
  ASSERT_TRUE(save_password(account.address, SecretString("pw")));

  Events events;
  auto watchers = std::make_shared<Watchers>();
  start_watcher(watchers, events.sink(), short_timings(), account);
  // A sixth NOOP means the four scripted replies have been handled, so the event count is final.
  ASSERT_TRUE(eventually([&] { return *noops >= 6; }));
  EXPECT_EQ(events.count(), 1u);
  EXPECT_EQ(events.payloads.at(0), "\"fake@tolvard.test\"");

  // Once the thread has let go, the command list is complete and LOGOUT can be expected last.
  EXPECT_TRUE(stop_and_wait(*watchers, account.id));
  auto cmds = fake.commands();
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "IDLE"), 0);
  EXPECT_EQ(cmds.back(), "LOGOUT");
  // The keyring outlives the test, so the entry is removed here.
  EXPECT_TRUE(open_password_entry(account.address)->delete_credential());
}

// Cyrus without idled and with imapidlepoll 0 does not offer IDLE.
TEST_F(WatcherPollTest, NewMailOnCyrusWithoutIdle) {
  const std::string user = "poll@tolvard.test";
  lab::CyrusLab cyrus(*ca_, {{user, "secret"}}, {.idle = false});
  AccountConfig account;
  account.id = account.address = user;
  account.imap_host = "localhost";
  account.imap_port = cyrus.imaps_port();
  {
    // Confirms that this server really offers no IDLE; otherwise the test could pass without
    // polling.
    auto s = connect_imap(account, "secret");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(has_capability(*s, "IDLE"), false);
    s->logout();
  }
  ASSERT_TRUE(save_password(user, SecretString("secret")));
  Events events;
  auto watchers = std::make_shared<Watchers>();
  start_watcher(watchers, events.sink(), short_timings(), account);
  // Time to log in and poll a few times. A message delivered before the login would belong to the
  // starting count and raise no event.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(events.count(), 0u);  // a quiet inbox says nothing
  cyrus.put_message(user, "INBOX", "From: a@tolvard.test\r\nSubject: polled\r\n\r\nhi\r\n");
  EXPECT_TRUE(eventually([&] { return events.count() == 1; }));

  EXPECT_TRUE(stop_and_wait(*watchers, account.id));
  EXPECT_TRUE(open_password_entry(user)->delete_credential());
}

}  // namespace
}  // namespace tolvard
