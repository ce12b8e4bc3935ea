// 200 fetch_folder calls of 20 messages at once over the headless host,
// against the lab's Dovecot: the total time and the slowest single reply,
// which show how the blocking pool takes a burst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "core_lab.hpp"

namespace tolvard::core_test {
namespace {

// The mail is stored and the account added before the first timed call. Since host is declared
// after lab, it is destroyed first, while Dovecot still exists.
struct Setup {
  MailLab lab;
  std::unique_ptr<HeadlessProcess> host;
  Setup() {
    for (int i = 0; i < 20; ++i) {
      std::string body(2000, 'x');
      lab.dovecot->put_message(alice, "INBOX", test_message("msg" + std::to_string(i)) + body + "\r\n");
    }
    host = std::make_unique<HeadlessProcess>();
    lab::HttpResponse added = host->command("add_account", lab.add_args(lab.account(), alice_password));
    if (added.status != 200) throw std::runtime_error("add_account: " + added.body);
  }
};

// Built on the first call and shared by the runs with 1, 50 and 200 clients. If the constructor
// throws, the static stays unbuilt and the next call tries again.
Setup& setup() {
  static Setup s;
  return s;
}

void concurrent_fetch(benchmark::State& state) {
  const int calls = static_cast<int>(state.range(0));
  Setup& s = setup();
  double worst_ms = 0, sum_ms = 0;
  int failures = 0;
  for (auto _ : state) {
    // Each thread writes only the element at its own index, so no lock is needed; the joins make
    // the values visible before they are read.
    std::vector<double> reply_ms(calls, 0);
    std::vector<int> status(calls, 0);
    std::latch go(1);
    std::vector<std::thread> clients;
    for (int i = 0; i < calls; ++i) {
      clients.emplace_back([&, i] {
        go.wait();
        auto start = std::chrono::steady_clock::now();
        status[i] = s.host->command("fetch_folder", R"({"accountId":"alice@tolvard.test","folder":"inbox","limit":20})").status;
        reply_ms[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      });
    }
    // Read after the threads are created and just before the latch opens, so the cost of creating
    // them stays out of the total.
    auto start = std::chrono::steady_clock::now();
    go.count_down();
    for (auto& c : clients) c.join();
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(total);
    worst_ms = std::max(worst_ms, *std::max_element(reply_ms.begin(), reply_ms.end()));
    for (double ms : reply_ms) sum_ms += ms;
    failures += static_cast<int>(std::count_if(status.begin(), status.end(), [](int st) { return st != 200; }));
  }
  state.counters["worst_reply_ms"] = worst_ms;
  // The mean is over all iterations: 50 calls in 3 iterations divide the sum by 150. Failed calls
  // count in it too, with the time they took.
  state.counters["mean_reply_ms"] = sum_ms / (static_cast<double>(calls) * static_cast<double>(state.iterations()));
  state.counters["failed_calls"] = failures;
}
BENCHMARK(concurrent_fetch)->Arg(1)->Arg(50)->Arg(200)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tolvard::core_test

BENCHMARK_MAIN();
