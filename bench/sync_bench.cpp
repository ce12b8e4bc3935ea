// What a sync of an unchanged folder costs, against the lab's Dovecot with
// the bytes counted on the server's side of a loopback relay (TLS records
// as they leave Dovecot):
// - bytes: the sync as fetch_folder runs it (cache read, incremental body,
//   folder replacement) against today's whole fetch of the same folder;
// - time: the same sync against a raw session (TCP, TLS, LOGIN, SELECT, one
//   FETCH of FLAGS, LOGOUT) measured in turns within each iteration;
// - one new message: the sync's bytes beyond the unchanged sync's.
// Two folders: 100 messages of about 50 KB, and 100 of which 40 carry a
// 2 MB attachment.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>

#include "bench_message.hpp"
#include "byte_relay.hpp"
#include "dovecot_lab.hpp"
#include "folder_fetch.hpp"
#include "folder_sync.hpp"
#include "mail_cache.hpp"
#include "raw_session.hpp"
#include "temp_dir.hpp"
#include "test_ca.hpp"

namespace tolvard {
namespace {

constexpr int kMessages = 100;
const char* const kUsers[] = {"small@tolvard.test", "large@tolvard.test"};

constexpr std::size_t kSmall = 50 * 1024, kLarge = 2 * 1024 * 1024;

struct Folder {
  AccountConfig account;
  std::size_t bytes = 0;  // the messages' own size
  int count = 0;
};

struct Lab {
  lab::TestCa ca;
  std::unique_ptr<lab::DovecotLab> dovecot;
  std::unique_ptr<lab::ByteRelay> relay;
  lab::TempDir dir;
  std::unique_ptr<Store> store;
  Folder folders[2];

  Lab() {
    ca.trust_in_this_process();
    dovecot = std::make_unique<lab::DovecotLab>(
        ca, std::vector<lab::LabUser>{{kUsers[0], "secret"}, {kUsers[1], "secret"}});
    relay = std::make_unique<lab::ByteRelay>(dovecot->imaps_port());
    store = Store::open(dir / "cache.db").value();
    for (int f = 0; f < 2; ++f) {
      Folder& folder = folders[f];
      folder.account.id = folder.account.address = kUsers[f];
      folder.account.imap_host = "localhost";
      folder.account.imap_port = relay->port();
      for (int i = 1; i <= kMessages; ++i) add(f, f == 1 && i % 5 < 2 ? kLarge : kSmall);
    }
  }
  void add(int f, std::size_t size) {
    Folder& folder = folders[f];
    std::string m = message_of_about(++folder.count, size);
    folder.bytes += m.size();
    dovecot->put_message(folder.account.address, "INBOX", m);
  }
};

Lab& lab_instance() {
  static Lab lab;
  return lab;
}

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Where the time of the syncs goes, summed: cache read, server, cache write.
struct Steps {
  double read_ms = 0, server_ms = 0, write_ms = 0;
};

// fetch_folder's steps: read the cache (on another thread while the
// session opens, as the future does), sync, replace the folder.
bool sync_as_fetch_folder(Lab& lab, const AccountConfig& account, Steps* steps = nullptr) {
  Steps local;
  Steps& s = steps ? *steps : local;
  auto start = Clock::now();
  PendingCachedFolder cached = std::async(std::launch::async, [&] {
                                 auto read_start = Clock::now();
                                 CachedFolder c = cached_folder_for_sync(*lab.store, account.id, "inbox").value();
                                 s.read_ms += ms_since(read_start);
                                 return c;
                               }).share();
  auto synced = sync_folder_blocking(account, "secret", "inbox", kMessages, cached);
  s.server_ms += ms_since(start);
  if (!synced || synced->items.size() != kMessages) return false;
  start = Clock::now();
  bool written = replace_folder(*lab.store, account.id, "inbox", synced->items, synced->source).has_value();
  s.write_ms += ms_since(start);
  return written;
}

struct Figures {
  Steps steps;
  double whole_bytes = 0, unchanged_bytes = 0, sync_ms = 0, raw_ms = 0, raw_bytes = 0;
  double one_new_bytes = 0, one_new_own = 0, one_new_ms = 0;
};
std::map<int, Figures> figures;

void BM_WholeFetch(benchmark::State& state) {
  Lab& lab = lab_instance();
  const Folder& folder = lab.folders[state.range(0)];
  double bytes = 0;
  for (auto _ : state) {
    lab.relay->reset();
    auto items = fetch_folder_blocking(folder.account, "secret", "inbox", kMessages);
    if (!items || items->size() != kMessages) {
      state.SkipWithError(items ? "wrong count" : items.error().c_str());
      return;
    }
    bytes += static_cast<double>(lab.relay->from_server());
  }
  figures[state.range(0)].whole_bytes = bytes / static_cast<double>(state.iterations());
  state.counters["server_bytes"] = figures[state.range(0)].whole_bytes;
}

void BM_UnchangedSyncAgainstRawFlags(benchmark::State& state) {
  Lab& lab = lab_instance();
  const Folder& folder = lab.folders[state.range(0)];
  if (!sync_as_fetch_folder(lab, folder.account)) {  // fills the cache
    state.SkipWithError("first sync failed");
    return;
  }
  double sync_ms = 0, raw_ms = 0, sync_bytes = 0, raw_bytes = 0;
  Steps steps;
  for (auto _ : state) {
    lab.relay->reset();
    auto start = Clock::now();
    // The floor: a whole session that asks for nothing but the flags.
    if (!raw_whole_session(folder.account, "secret", kMessages, "(FLAGS)")) {
      state.SkipWithError("raw session failed");
      return;
    }
    raw_ms += ms_since(start);
    raw_bytes += static_cast<double>(lab.relay->from_server());
    lab.relay->reset();
    start = Clock::now();
    if (!sync_as_fetch_folder(lab, folder.account, &steps)) {
      state.SkipWithError("sync failed");
      return;
    }
    double ms = ms_since(start);
    sync_ms += ms;
    sync_bytes += static_cast<double>(lab.relay->from_server());
    state.SetIterationTime(ms / 1000);
  }
  double n = static_cast<double>(state.iterations());
  Figures& f = figures[state.range(0)];
  f.sync_ms = sync_ms / n, f.raw_ms = raw_ms / n, f.unchanged_bytes = sync_bytes / n, f.raw_bytes = raw_bytes / n;
  f.steps = {steps.read_ms / n, steps.server_ms / n, steps.write_ms / n};
  state.counters["sync_ms"] = f.sync_ms;
  state.counters["raw_flags_ms"] = f.raw_ms;
  state.counters["server_bytes"] = f.unchanged_bytes;
}

void BM_SyncWithOneNewMessage(benchmark::State& state) {
  Lab& lab = lab_instance();
  const int f = static_cast<int>(state.range(0));
  double ms = 0, bytes = 0, own = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!sync_as_fetch_folder(lab, lab.folders[f].account)) {
      state.SkipWithError("sync failed");
      return;
    }
    std::size_t before = lab.folders[f].bytes;
    lab.add(f, kSmall);
    own += static_cast<double>(lab.folders[f].bytes - before);
    lab.relay->reset();
    state.ResumeTiming();
    auto start = Clock::now();
    if (!sync_as_fetch_folder(lab, lab.folders[f].account)) {
      state.SkipWithError("sync failed");
      return;
    }
    ms += ms_since(start);
    bytes += static_cast<double>(lab.relay->from_server());
  }
  double n = static_cast<double>(state.iterations());
  Figures& fig = figures[f];
  fig.one_new_ms = ms / n, fig.one_new_bytes = bytes / n, fig.one_new_own = own / n;
  state.counters["server_bytes"] = fig.one_new_bytes;
}

// Arg 0: 100 × 50 KB; arg 1: 100 with 40 × 2 MB.
BENCHMARK(BM_WholeFetch)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnchangedSyncAgainstRawFlags)->Arg(0)->Arg(1)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncWithOneNewMessage)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tolvard

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const char* names[] = {"100 x 50 KB", "100 with 40 x 2 MB"};
  auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
  for (auto& [f, fig] : tolvard::figures) {
    std::printf("\n%s:\n", names[f]);
    if (fig.whole_bytes > 0 && fig.unchanged_bytes > 0) {
      const double share = fig.unchanged_bytes / fig.whole_bytes;
      std::printf("  unchanged sync: %.0f server bytes = %.3f %% of the whole fetch's %.0f (goal < 1 %%: %s)\n",
                  fig.unchanged_bytes, 100 * share, fig.whole_bytes, verdict(share < 0.01));
    }
    if (fig.raw_ms > 0) {
      const double ratio = fig.sync_ms / fig.raw_ms;
      std::printf("  unchanged sync: %.2f ms = %.2fx the raw FLAGS session's %.2f ms (%.0f bytes) (goal <= 1.2x: %s)\n",
                  fig.sync_ms, ratio, fig.raw_ms, fig.raw_bytes, verdict(ratio <= 1.2));
      std::printf("    of which server session %.2f ms (the cache read of %.2f ms overlaps it), cache write %.2f ms\n",
                  fig.steps.server_ms, fig.steps.read_ms, fig.steps.write_ms);
    }
    if (fig.one_new_bytes > 0) {
      // The message travels inside a UID FETCH reply and TLS records: 2 %
      // is allowed for that framing.
      const double extra = fig.one_new_bytes - fig.unchanged_bytes;
      std::printf("  one new message: %.0f server bytes = unchanged %.0f + %.0f for a message of %.0f bytes"
                  " (goal: unchanged + its own bytes, 2 %% framing: %s); %.2f ms\n",
                  fig.one_new_bytes, fig.unchanged_bytes, extra, fig.one_new_own,
                  verdict(extra <= 1.02 * fig.one_new_own), fig.one_new_ms);
    }
  }
  benchmark::Shutdown();
  return 0;
}
