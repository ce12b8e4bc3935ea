// Folder fetch cost against the wire: fetch_folder_blocking (connect, TLS,
// login, select, FETCH, parse, convert, sort, logout) of the newest 100
// messages against a raw whole session doing the same on the wire (connect,
// TLS, LOGIN, SELECT, one FETCH of the same items, LOGOUT) that reads the
// replies without parsing them. The two run interleaved, round by round, so
// both see the same load; the medians are compared.
// Goal: fetch_folder_blocking <= 1.2x the raw session, for 100 messages of
// about 50 KB and for 100 of about 1 MB.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "bench_message.hpp"
#include "dovecot_lab.hpp"
#include "folder_fetch.hpp"
#include "raw_session.hpp"
#include "net/net_stream.hpp"
#include "test_ca.hpp"

namespace tolvard {
namespace {

constexpr int kMessages = 100;
constexpr double kGoal = 1.2;
constexpr const char* kPassword = "secret";

struct Mailbox {
  const char* label;
  std::string user;
  std::size_t message_size;
  std::size_t bytes = 0;
};

struct Lab {
  lab::TestCa ca;
  std::unique_ptr<lab::DovecotLab> dovecot;
  std::vector<Mailbox> mailboxes{{"100 x 50 KB", "small@tolvard.test", 50 * 1024},
                                 {"100 x 1 MB", "large@tolvard.test", 1024 * 1024}};

  Lab() {
    ca.trust_in_this_process();
    std::vector<lab::LabUser> users;
    for (const auto& m : mailboxes) users.push_back({m.user, kPassword});
    dovecot = std::make_unique<lab::DovecotLab>(ca, users);
    for (auto& m : mailboxes) {
      for (int i = 1; i <= kMessages; ++i) {
        std::string message = message_of_about(i, m.message_size);
        m.bytes += message.size();
        dovecot->put_message(m.user, "INBOX", message);
      }
    }
  }

  AccountConfig account(const Mailbox& m) const {
    AccountConfig a;
    a.id = a.address = m.user;
    a.imap_host = "localhost";
    a.imap_port = dovecot->imaps_port();
    return a;
  }
};

Lab& lab_instance() {
  static Lab lab;
  return lab;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void FetchFolderAgainstRawSession(benchmark::State& state) {
  Lab& lab = lab_instance();
  const Mailbox& mailbox = lab.mailboxes[static_cast<std::size_t>(state.range(0))];
  const AccountConfig account = lab.account(mailbox);
  std::vector<double> fetch_ms, raw_ms;
  bool fetch_first = false;
  for (auto _ : state) {
    // Which of the two goes first alternates, so neither always meets a
    // server that has just been warmed up by the other.
    fetch_first = !fetch_first;
    double fetch = 0, raw = 0;
    for (int run = 0; run < 2; ++run) {
      const auto t0 = std::chrono::steady_clock::now();
      if ((run == 0) == fetch_first) {
        auto items = fetch_folder_blocking(account, kPassword, "inbox", kMessages);
        if (!items || items->size() != kMessages) {
          state.SkipWithError(items ? "wrong count" : items.error().c_str());
          return;
        }
        benchmark::DoNotOptimize(items->data());
        fetch = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      } else {
        if (auto r = raw_whole_session(account, kPassword, kMessages, "(UID FLAGS BODY.PEEK[])"); !r) {
          state.SkipWithError(r.error().c_str());
          return;
        }
        raw = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      }
    }
    fetch_ms.push_back(fetch);
    raw_ms.push_back(raw);
    state.SetIterationTime(fetch / 1000);
  }
  const double fetch = median(fetch_ms), raw = median(raw_ms), ratio = fetch / raw;
  state.counters["fetch_ms"] = fetch;
  state.counters["raw_ms"] = raw;
  state.counters["ratio"] = ratio;
  state.SetLabel(mailbox.label);
  std::printf("%s (%.1f MB): fetch_folder_blocking / raw whole session: %.2fx (goal <= %.1fx: %s); "
              "%.1f vs %.1f ms, medians of %zu interleaved rounds\n",
              mailbox.label, static_cast<double>(mailbox.bytes) / 1e6, ratio, kGoal, ratio <= kGoal ? "met" : "NOT met",
              fetch, raw, fetch_ms.size());
}
BENCHMARK(FetchFolderAgainstRawSession)->Arg(0)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FetchFolderAgainstRawSession)->Arg(1)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvard

BENCHMARK_MAIN();
