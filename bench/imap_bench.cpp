// Folder fetch cost against the wire: the ratio of fetch_folder_blocking
// (connect, login, select, FETCH, parse, convert, sort, logout) to one raw
// FETCH of the same 100 messages read off an already open TLS session.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <map>
#include <memory>

#include "bench_message.hpp"
#include "dovecot_lab.hpp"
#include "folder_fetch.hpp"
#include "imap/imap_session.hpp"
#include "test_ca.hpp"

namespace tolvard {
namespace {

constexpr int kMessages = 100;

std::string message_of_about_50k(int i) { return bench_message(i, 580); }

struct Lab {
  lab::TestCa ca;
  std::unique_ptr<lab::DovecotLab> dovecot;
  AccountConfig account;
  std::size_t bytes = 0;

  Lab() {
    ca.trust_in_this_process();
    dovecot = std::make_unique<lab::DovecotLab>(ca, std::vector<lab::LabUser>{{"bench@tolvard.test", "secret"}});
    for (int i = 1; i <= kMessages; ++i) {
      std::string m = message_of_about_50k(i);
      bytes += m.size();
      dovecot->put_message("bench@tolvard.test", "INBOX", m);
    }
    account.id = account.address = "bench@tolvard.test";
    account.imap_host = "localhost";
    account.imap_port = dovecot->imaps_port();
  }
};

Lab& lab_instance() {
  static Lab lab;
  return lab;
}

void BM_FetchFolderBlocking(benchmark::State& state) {
  Lab& lab = lab_instance();
  for (auto _ : state) {
    auto items = fetch_folder_blocking(lab.account, "secret", "inbox", kMessages);
    if (!items || items->size() != kMessages) {
      state.SkipWithError(items ? "wrong count" : items.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(items->data());
  }
  state.counters["messages/s"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * lab.bytes));
}

void BM_RawFetchSameBytes(benchmark::State& state) {
  Lab& lab = lab_instance();
  auto session = connect_imap(lab.account, "secret");
  if (!session || !session->select("INBOX")) {
    state.SkipWithError("no session");
    return;
  }
  net::NetStream& stream = session->stream();
  std::vector<char> buf(1 << 16);
  int n = 0;
  for (auto _ : state) {
    std::string tag = fmt::format("r{}", ++n);
    if (!stream.write_all(fmt::format("{} FETCH 1:{} (UID FLAGS BODY.PEEK[])\r\n", tag, kMessages))) {
      state.SkipWithError("write failed");
      break;
    }
    // Read until the tagged completion closes the reply; nothing is parsed.
    std::string tail;
    const std::string done = "\r\n" + tag + " OK";
    for (;;) {
      auto got = stream.read_some(buf.data(), buf.size());
      if (!got || *got == 0) {
        state.SkipWithError("read failed");
        return;
      }
      tail.append(buf.data(), *got);
      if (tail.find(done) != std::string::npos && tail.ends_with("\r\n")) break;
      if (tail.size() > done.size() + 64) tail.erase(0, tail.size() - done.size() - 64);
    }
  }
  state.counters["messages/s"] = benchmark::Counter(kMessages, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * lab.bytes));
  session->logout();
}

BENCHMARK(BM_FetchFolderBlocking)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_RawFetchSameBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Keeps the real time per iteration of each run to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace
}  // namespace tolvard

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tolvard::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto fetch = reporter.times.find("BM_FetchFolderBlocking/min_time:2.000/real_time");
  auto raw = reporter.times.find("BM_RawFetchSameBytes/min_time:2.000/real_time");
  if (fetch != reporter.times.end() && raw != reporter.times.end() && raw->second > 0) {
    std::printf("ratio fetch_folder_blocking / raw FETCH: %.2f (%.1f vs %.1f ms for %d messages, %.0f messages/s)\n",
                fetch->second / raw->second, fetch->second, raw->second, tolvard::kMessages,
                tolvard::kMessages * 1000.0 / fetch->second);
  }
  benchmark::Shutdown();
  return 0;
}
