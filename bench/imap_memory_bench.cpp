// Peak memory of fetch_folder_blocking: one 100 MiB message from the lab's
// Dovecot (goal: under 4x its size), and scripted servers that never end a
// FETCH, with endless untagged lines or endless messages (goal: the command
// fails and the peak stays bounded). The peak is the process's high-water
// mark (VmHWM, reset through /proc/self/clear_refs) above its size before.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "dovecot_lab.hpp"
#include "folder_fetch.hpp"
#include "scripted_peer.hpp"
#include "test_ca.hpp"

namespace tolvard {
namespace {

constexpr std::size_t kMiB = 1u << 20;
constexpr std::size_t kMessageSize = 100 * kMiB;

std::size_t status_kib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key + ":")) return std::stoul(line.substr(key.size() + 1));
  }
  return 0;
}

// Runs fn and returns how far the resident size rose above where it began.
template <class Fn>
double peak_mib_of(Fn&& fn) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::size_t before = status_kib("VmRSS");
  fn();
  return static_cast<double>(status_kib("VmHWM") - before) / 1024.0;
}

// A mail of exactly `size` bytes: a short text and a base64 attachment.
std::string large_message(std::size_t size) {
  std::string msg =
      "From: Sender <sender@tolvard.test>\r\nTo: bench@tolvard.test\r\nSubject: 100 MiB\r\n"
      "Message-ID: <large@tolvard.test>\r\nDate: Mon, 01 Jun 2026 10:00:00 +0000\r\n"
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
      "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n附件很大。\r\n"
      "--b\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
      "Content-Disposition: attachment; filename=\"big.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  const std::string tail = "--b--\r\n";
  const std::string line = std::string(76, 'Q') + "\r\n";
  msg.reserve(size);
  while (msg.size() + line.size() + tail.size() <= size) msg += line;
  msg.append(size - msg.size() - tail.size(), 'Q');
  return msg += tail;
}

// A mail of exactly `size` bytes that is all text: the body the item keeps
// (as text and as HTML) is as large as the message itself.
std::string large_text_message(std::size_t size) {
  std::string msg =
      "From: Sender <sender@tolvard.test>\r\nTo: bench@tolvard.test\r\nSubject: 100 MiB of text\r\n"
      "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
  const std::string line = "这是一封很长的纯文本邮件中的一行 with some ASCII words in it.\r\n";
  msg.reserve(size);
  while (msg.size() + line.size() <= size) msg += line;
  return msg.append(size - msg.size(), '.');
}

struct DovecotWithLargeMail {
  lab::TestCa ca;
  std::unique_ptr<lab::DovecotLab> dovecot;
  AccountConfig account;

  DovecotWithLargeMail() {
    ca.trust_in_this_process();
    dovecot = std::make_unique<lab::DovecotLab>(ca, std::vector<lab::LabUser>{{"bench@tolvard.test", "secret"}});
    dovecot->put_message("bench@tolvard.test", "INBOX", large_message(kMessageSize));
    dovecot->put_message("bench@tolvard.test", "Junk", large_text_message(kMessageSize));
    account.id = account.address = "bench@tolvard.test";
    account.imap_host = "localhost";
    account.imap_port = dovecot->imaps_port();
  }
};

// Answers login and SELECT, then sends `flood` again and again after the
// command `endless` (SELECT or FETCH) until the client hangs up (or 8 GiB,
// for a client without limits).
struct EndlessServer {
  lab::TestCa& ca;
  std::string flood;
  std::unique_ptr<lab::ScriptedPeer> peer;

  EndlessServer(lab::TestCa& ca, const std::string& piece, const std::string& endless) : ca(ca) {
    while (flood.size() < 256 * 1024) flood += piece;
    peer = std::make_unique<lab::ScriptedPeer>(ca.localhost(), [this, endless](lab::PeerConnection& c, int) {
      c.send("* OK endless\r\n");
      while (auto line = c.read_line()) {
        const std::string tag = lab::tag_of(*line);
        const std::string command = line->substr(std::min(line->size(), tag.size() + 1));
        if (command.starts_with(endless)) {
          for (std::size_t sent = 0; sent < (8ull << 30); sent += flood.size()) c.send(flood);
          return;
        } else if (command.starts_with("LOGIN")) {
          c.send(tag + " OK [CAPABILITY IMAP4rev1] in\r\n");
        } else if (command.starts_with("SELECT")) {
          c.send("* 1 EXISTS\r\n" + tag + " OK [READ-WRITE] done\r\n");
        } else {
          c.send(tag + " OK done\r\n");
        }
      }
    });
  }
  AccountConfig account() const {
    AccountConfig a;
    a.id = a.address = "bench@tolvard.test";
    a.imap_host = "localhost";
    a.imap_port = peer->port();
    return a;
  }
};

struct Figure {
  double peak_mib = 0;
  double seconds = 0;
  std::string outcome;
};
std::map<std::string, Figure> figures;

DovecotWithLargeMail& large_mail_lab() {
  static DovecotWithLargeMail lab;
  return lab;
}

void large(benchmark::State& state, const char* key, const char* folder) {
  DovecotWithLargeMail& lab = large_mail_lab();
  Figure& f = figures[key];
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double peak = peak_mib_of([&] {
      auto items = fetch_folder_blocking(lab.account, "secret", folder, 100);
      f.outcome = !items ? items.error()
                         : fmt::format("{} item, body {} bytes, attachment {} bytes", items->size(),
                                       items->empty() ? 0 : items->front().body.size(),
                                       items->empty() || items->front().attachments.empty()
                                           ? 0
                                           : items->front().attachments.front().size);
    });
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peak_mib = std::max(f.peak_mib, peak);
  }
  state.counters["peak_MiB"] = f.peak_mib;
  state.counters["x_size"] = f.peak_mib * kMiB / kMessageSize;
}

void BM_PeakFetchOne100MiBMessage(benchmark::State& state) { large(state, "large", "inbox"); }
void BM_PeakFetchOne100MiBTextMessage(benchmark::State& state) { large(state, "text", "junk"); }

void endless(benchmark::State& state, const char* key, const std::string& piece, const std::string& command) {
  static lab::TestCa ca;
  ca.trust_in_this_process();
  EndlessServer server(ca, piece, command);
  Figure& f = figures[key];
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double peak = peak_mib_of([&] {
      auto items = fetch_folder_blocking(server.account(), "pw", "inbox", 100);
      f.outcome = items ? "no failure" : items.error();
    });
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.peak_mib = std::max(f.peak_mib, peak);
  }
  state.counters["peak_MiB"] = f.peak_mib;
}

// During the FETCH the untagged lines are dropped as they come; during the
// SELECT they are collected as its data until the cap.
void BM_PeakEndlessUntagged(benchmark::State& state) { endless(state, "untagged", "* 1 RECENT\r\n", "FETCH"); }
void BM_PeakEndlessUntaggedSelect(benchmark::State& state) {
  endless(state, "untagged during SELECT", "* 1 RECENT\r\n", "SELECT");
}

void BM_PeakEndlessFetch(benchmark::State& state) {
  std::string msg = "From: a@tolvard.test\r\nSubject: again\r\n\r\n";
  while (msg.size() < 64 * 1024) msg += "这是一封没有尽头的邮件中的一行正文。\r\n";
  endless(state, "FETCH", fmt::format("* 1 FETCH (UID 1 FLAGS () BODY[] {{{}}}\r\n{})\r\n", msg.size(), msg),
          "FETCH");
}

BENCHMARK(BM_PeakFetchOne100MiBMessage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PeakFetchOne100MiBTextMessage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PeakEndlessUntagged)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PeakEndlessUntaggedSelect)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PeakEndlessFetch)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace tolvard

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // the scripted servers write after the client hung up
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  using tolvard::figures;
  for (const char* key : {"large", "text"}) {
    if (!figures.contains(key)) continue;
    const auto& f = figures[key];
    const double ratio = f.peak_mib / 100.0;
    std::printf("one 100 MiB message%s: peak %.0f MiB = %.2fx its size (goal: under 4x: %s), %.2f s; %s\n",
                key == std::string("text") ? " of plain text" : " with an attachment", f.peak_mib, ratio,
                ratio < 4 ? "met" : "not met", f.seconds, f.outcome.c_str());
  }
  for (const char* key : {"untagged", "untagged during SELECT", "FETCH"}) {
    if (!figures.contains(key)) continue;
    const auto& f = figures[key];
    const bool failed = f.outcome != "no failure";
    std::printf("endless %s server: peak %.1f MiB, ended after %.2f s (goal: bounded and the command fails: %s); %s\n",
                key, f.peak_mib, f.seconds, failed ? "met" : "not met", f.outcome.c_str());
  }
  benchmark::Shutdown();
  return 0;
}
