// Servers that never finish a command: endless untagged responses, endless
// FETCH data, a slow drip. Each command must end with its own text while the
// client's memory stays bounded; a slow but steady link must not be cut off.
// FETCH responses also reach the caller one by one while later ones arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include "fake_imap.hpp"
#include "folder_fetch.hpp"
#include "imap/errors.hpp"
#include "imap/imap_session.hpp"

namespace tolvard {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class CommandLimitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The scripted server keeps writing after the client has hung up.
    std::signal(SIGPIPE, SIG_IGN);
    ca_ = new lab::TestCa();
    ca_->trust_in_this_process();
  }
  static void TearDownTestSuite() { delete ca_; }

  static std::string message(const std::string& subject, std::size_t body_size = 4) {
    return "From: a@tolvard.test\r\nSubject: " + subject + "\r\n\r\n" + std::string(body_size, 'b') + "\r\n";
  }
  static std::string fetch_line(int seq, const std::string& msg) {
    return "* " + std::to_string(seq) + " FETCH (UID " + std::to_string(seq) + " FLAGS () BODY[] {" +
           std::to_string(msg.size()) + "}\r\n" + msg + ")\r\n";
  }
  // Sends `chunk` again and again, far beyond any limit, until the client is
  // gone (then each send fails at once) or a bound that keeps a client
  // without limits from running the test machine out of memory.
  static FakeImap::Handler flood(std::string piece) {
    std::string chunk;
    while (chunk.size() < (64u << 10)) chunk += piece;
    return [chunk](lab::PeerConnection& c, const std::string&, const std::string&) {
      for (std::size_t sent = 0; sent < (64u << 20); sent += chunk.size()) c.send(chunk);
      return false;
    };
  }

  static Result<ImapSession> session_with(FakeImap& fake, const imap::CommandLimits& limits) {
    fake.start();
    return connect_imap(fake.account(), "pw", limits);
  }

  static lab::TestCa* ca_;
};
lab::TestCa* CommandLimitsTest::ca_ = nullptr;

TEST_F(CommandLimitsTest, EndlessRecentLinesEndTheFolderFetchWithTheDefaultLimits) {
  FakeImap fake(*ca_);
  std::string recent;
  for (int i = 0; i < 1000; ++i) recent += "* 1 RECENT\r\n";
  fake.on("FETCH", flood(recent));
  fake.start();
  auto r = fetch_folder_blocking(fake.account(), "pw", "inbox", std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "读取邮件失败：服务器返回的响应过多（一条命令超过 100000 条）");
}

TEST_F(CommandLimitsTest, CommandsBeyondTheirLimitsFailWithTheirTexts) {
  struct Case {
    const char* name;
    imap::CommandLimits limits;
    std::string flood;
    std::string error;
  };
  imap::CommandLimits few;
  few.max_untagged = 500;
  imap::CommandLimits small;
  small.max_bytes = 1u << 20;
  std::string fetches;
  for (int i = 1; i <= 16; ++i) fetches += fetch_line(i, message("m", 60'000));
  const Case cases[] = {
      {"endless EXISTS", few, "* 7 EXISTS\r\n", "服务器返回的响应过多（一条命令超过 500 条）"},
      {"endless FETCH data", small, fetches, "服务器返回的数据过多（一条命令超过 1048576 字节）"},
      // Refused on its announcement, before any of it is read.
      {"one literal beyond the bytes", small, "* 1 FETCH (BODY[] {2000000}\r\n", "服务器返回的数据过多（一条命令超过 1048576 字节）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeImap fake(*ca_);
    fake.on("FETCH", flood(c.flood));
    auto s = session_with(fake, c.limits);
    ASSERT_TRUE(s) << s.error();
    auto r = s->fetch("1:3", "(UID FLAGS BODY.PEEK[])");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.error);
    // The rest of the reply is unread: the session is not used again.
    auto next = s->select("INBOX");
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error(), c.error);
  }
}

TEST_F(CommandLimitsTest, EndlessMessagesEndTheFolderFetch) {
  FakeImap fake(*ca_);
  fake.exists = 3;
  std::string fetches;
  for (int i = 1; i <= 3; ++i) fetches += fetch_line(i, message("again", 60'000));
  fake.on("FETCH", flood(fetches));
  fake.start();
  auto r = fetch_folder_blocking(fake.account(), "pw", "inbox", std::nullopt);
  ASSERT_FALSE(r);
  // Three asked for: twice as many and 16 more may come (a faulty server's repeats).
  EXPECT_EQ(r.error(), "读取邮件失败：服务器返回的邮件多于所请求的（超过 22 封）");
}

TEST_F(CommandLimitsTest, SlowDripEndsAtTheDeadlineButASteadySlowLinkIsNotCutOff) {
  imap::CommandLimits limits;
  limits.base_time = 300ms;
  limits.slow_link_rate = 20'000;  // bytes per second

  FakeImap drip(*ca_);
  std::atomic<bool> client_gone = false;
  drip.on("FETCH", [&](lab::PeerConnection& c, const std::string&, const std::string&) {
    const std::string line = "* 1 FETCH (UID 1 FLAGS (" + std::string(1000, 'x');
    for (std::size_t i = 0; i < line.size() && !client_gone; ++i) {
      c.send(line.substr(i, 1));
      std::this_thread::sleep_for(20ms);
    }
    return false;
  });
  auto s = session_with(drip, limits);
  ASSERT_TRUE(s) << s.error();
  const auto start = Clock::now();
  auto r = s->fetch("1", "(UID FLAGS)");
  ASSERT_FALSE(r);
  client_gone = true;
  EXPECT_EQ(r.error(), imap::kCommandTooSlow);
  EXPECT_LT(Clock::now() - start, 2s);

  // The same drip in the greeting, before any command.
  std::atomic<bool> greeted = false;
  lab::ScriptedPeer greeting(ca_->localhost(), [&](lab::PeerConnection& c, int) {
    const std::string line = "* OK " + std::string(1000, 'x');
    for (std::size_t i = 0; i < line.size() && !greeted; ++i) {
      c.send(line.substr(i, 1));
      std::this_thread::sleep_for(20ms);
    }
  });
  AccountConfig slow = drip.account();
  slow.imap_port = greeting.port();
  auto g = connect_imap(slow, "pw", limits);
  greeted = true;
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error(), std::string("无法连接 IMAP 服务器 localhost：") + imap::kCommandTooSlow);

  // 40 KB at about 40 KB/s: a second in all, well past the base time, but
  // the announced literal grants two more.
  FakeImap steady(*ca_);
  const std::string msg = message("steady", 40'000);
  steady.on("FETCH", [&](lab::PeerConnection& c, const std::string& tag, const std::string&) {
    const std::string reply = fetch_line(1, msg) + tag + " OK done\r\n";
    for (std::size_t at = 0; at < reply.size(); at += 2000) {
      c.send(reply.substr(at, 2000));
      std::this_thread::sleep_for(50ms);
    }
    return true;
  });
  auto t = session_with(steady, limits);
  ASSERT_TRUE(t) << t.error();
  const auto began = Clock::now();
  auto got = t->fetch("1", "(UID FLAGS BODY.PEEK[])");
  ASSERT_TRUE(got) << got.error();
  EXPECT_GT(Clock::now() - began, limits.base_time);
  ASSERT_EQ(got->size(), 1u);
  EXPECT_EQ(*got->front().whole_message(), msg);
  EXPECT_TRUE(t->select("INBOX"));  // the deadline went with the command
}

TEST_F(CommandLimitsTest, EachFetchResponseIsHandedOverBeforeTheNextArrives) {
  FakeImap fake(*ca_);
  std::promise<void> first_taken;
  auto taken = first_taken.get_future();
  bool waited = false;
  fake.on("FETCH", [&](lab::PeerConnection& c, const std::string& tag, const std::string&) {
    c.send(fetch_line(1, message("one")));
    // Without streaming the client would only hand over after the
    // completion, and this wait would run out.
    waited = taken.wait_for(5s) == std::future_status::ready;
    c.send(fetch_line(2, message("two")) + tag + " OK done\r\n");
    return true;
  });
  fake.start();
  auto s = connect_imap(fake.account(), "pw");
  ASSERT_TRUE(s) << s.error();
  std::vector<std::uint32_t> seen;
  auto r = s->fetch_each("1:2", "(UID FLAGS BODY.PEEK[])", [&](imap::FetchResponse&& f) -> Result<void> {
    if (seen.empty()) first_taken.set_value();
    seen.push_back(f.sequence);
    return {};
  });
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(waited);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2}));
}

}  // namespace
}  // namespace tolvard
