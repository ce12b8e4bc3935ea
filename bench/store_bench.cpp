// The mail cache under the loads the window puts on it: a folder replaced on
// every sync (mostly unchanged), the folder read back, and searches over a
// large cache. Run by hand: build/bench/store_bench. The searches and the
// sync are measured at 5,000 and at 50,000 cached messages in the same run;
// the 5,000 lines print their goal (goal_p99_ms) and whether it was met.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>

#include "first_layout_schema.hpp"
#include "mail_cache.hpp"
#include "temp_dir.hpp"

namespace tolvard {
namespace {

const char* const words[] = {
    "会议", "项目", "进度", "报告", "客户", "合同", "发票", "财务", "周报", "安排", "通知", "邮件", "附件",
    "审批", "预算", "市场", "产品", "设计", "测试", "上线", "系统", "数据", "用户", "反馈", "问题", "解决",
    "方案", "计划", "时间", "地点", "北京", "上海", "深圳", "明天", "下午", "确认", "请", "谢谢", "您好",
    "同事", "团队", "公司", "部门", "经理", "总结", "讨论", "更新", "版本", "需求", "文档", "培训", "招聘",
    "面试", "出差", "报销", "流程", "质量", "风险", "目标", "完成", "的", "了", "和", "在", "是", "我们",
    "，", "。", "、", "：", "Q3", "2026", "OK", "PDF", "\n"};

std::string chinese_text(std::mt19937& rng, std::size_t min_bytes, std::size_t max_bytes) {
  std::uniform_int_distribution<std::size_t> size(min_bytes, max_bytes);
  std::uniform_int_distribution<std::size_t> word(0, std::size(words) - 1);
  std::size_t want = size(rng);
  std::string out;
  while (out.size() < want) out += words[word(rng)];
  return out;
}

MailItem realistic_mail(std::mt19937& rng, std::uint32_t uid, std::size_t min_body, std::size_t max_body) {
  MailItem m;
  m.uid = uid;
  m.folder = "inbox";
  m.message_id = "msg" + std::to_string(uid) + "@mail.example.cn";
  m.from_name = "王小明";
  m.from_address = "wang.xiaoming@example.cn";
  m.to = "team@example.cn, li.hua@example.cn";
  m.cc = "manager@example.cn";
  m.subject = chinese_text(rng, 15, 60);
  m.body = chinese_text(rng, min_body, max_body);
  std::size_t cut = std::min<std::size_t>(120, m.body.size());
  while (cut < m.body.size() && (static_cast<unsigned char>(m.body[cut]) & 0xC0) == 0x80) ++cut;
  m.preview = m.body.substr(0, cut);  // whole characters only
  m.date = "2026-03-14T09:30:00+08:00";
  m.unread = uid % 3 == 0;
  if (uid % 5 == 0) m.attachments.push_back({"季度报告.pdf", 482113});
  return m;
}

std::vector<MailItem> folder_list(std::uint32_t first_uid, std::uint32_t count) {
  std::vector<MailItem> items;
  for (std::uint32_t uid = first_uid + count - 1; uid >= first_uid; --uid) {
    std::mt19937 rng(uid);  // the same uid always gives the same message
    items.push_back(realistic_mail(rng, uid, 1024, 8192));
  }
  return items;
}

std::unique_ptr<Store> open_store(const lab::TempDir& dir) {
  auto store = Store::open(dir / "cache.db");
  if (!store) std::abort();
  return std::move(*store);
}

void check(const Result<void>& r) {
  if (!r) std::abort();
}

void BM_ReplaceFolderUnchanged(benchmark::State& state) {
  lab::TempDir dir;
  auto store = open_store(dir);
  auto items = folder_list(1, 100);
  check(replace_folder(*store, "a@example.cn", "inbox", items));
  for (auto _ : state) check(replace_folder(*store, "a@example.cn", "inbox", items));
}
BENCHMARK(BM_ReplaceFolderUnchanged)->Unit(benchmark::kMillisecond);

// Every call: 5 messages arrive and the 5 oldest drop out of the newest 100.
void BM_ReplaceFolderFiveNew(benchmark::State& state) {
  lab::TempDir dir;
  auto store = open_store(dir);
  auto older = folder_list(1, 100), newer = folder_list(6, 100);
  check(replace_folder(*store, "a@example.cn", "inbox", older));
  bool flip = false;
  for (auto _ : state) {
    check(replace_folder(*store, "a@example.cn", "inbox", flip ? older : newer));
    flip = !flip;
  }
}
BENCHMARK(BM_ReplaceFolderFiveNew)->Unit(benchmark::kMillisecond);

// Every row changes (a read flag on each): the cost of a full rewrite.
void BM_ReplaceFolderAllChanged(benchmark::State& state) {
  lab::TempDir dir;
  auto store = open_store(dir);
  auto a = folder_list(1, 100), b = a;
  for (auto& m : b) m.unread = !m.unread;
  check(replace_folder(*store, "a@example.cn", "inbox", a));
  bool flip = false;
  for (auto _ : state) {
    check(replace_folder(*store, "a@example.cn", "inbox", flip ? a : b));
    flip = !flip;
  }
}
BENCHMARK(BM_ReplaceFolderAllChanged)->Unit(benchmark::kMillisecond);

void BM_CachedFolder100(benchmark::State& state) {
  lab::TempDir dir;
  auto store = open_store(dir);
  check(replace_folder(*store, "a@example.cn", "inbox", folder_list(1, 100)));
  for (auto _ : state) {
    auto items = cached_folder(*store, "a@example.cn", "inbox");
    if (!items || items->size() != 100) std::abort();
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_CachedFolder100)->Unit(benchmark::kMillisecond);

// Large caches, each built once per run: 10 accounts, folders of 100
// messages with shorter bodies so that building them stays quick. Every
// message is from 王小明, so a search for the name matches every row.
struct BigCache {
  lab::TempDir dir;
  std::unique_ptr<Store> store;
  std::size_t messages = 0;
  explicit BigCache(std::size_t total) : store(open_store(dir)) {
    auto started = std::chrono::steady_clock::now();
    std::mt19937 rng(42);
    for (std::uint32_t f = 0; messages < total; ++f) {
      std::vector<MailItem> items;
      for (std::uint32_t i = 0; i < 100 && messages < total; ++i, ++messages)
        items.push_back(realistic_mail(rng, f * 100 + i + 1, 200, 2000));
      check(replace_folder(*store, "user" + std::to_string(f % 10) + "@example.cn", "f" + std::to_string(f), items));
    }
    auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "built a cache of %zu messages in %.1f s\n", messages, secs);
  }
};

BigCache& big_cache(std::size_t messages) {
  static std::map<std::size_t, std::unique_ptr<BigCache>> caches;
  auto& cache = caches[messages];
  if (!cache) cache = std::make_unique<BigCache>(messages);
  return *cache;
}

// The goals hold at 5,000 cached messages; larger caches are measured
// without one (goal_ms 0), to show what grows with the cache.
void report(benchmark::State& state, std::vector<double> ms, std::size_t messages, double goal_ms) {
  std::sort(ms.begin(), ms.end());
  double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = p99;
  state.counters["cache"] = static_cast<double>(messages);
  if (messages == 5000) {
    state.counters["goal_p99_ms"] = goal_ms;
    state.counters["met"] = p99 < goal_ms ? 1 : 0;
  }
}

// Times each query. Queries of one or two characters scan with LIKE (goal
// 25 ms), longer ones use the full-text index (goal 5 ms).
void search_percentiles(benchmark::State& state, std::string_view query, std::string_view account, bool att,
                        double goal_ms) {
  auto& cache = big_cache(static_cast<std::size_t>(state.range(0)));
  std::vector<double> ms;
  std::size_t found = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto items = search_mails(*cache.store, query, account, att);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!items) std::abort();
    found = items->size();
  }
  report(state, std::move(ms), cache.messages, goal_ms);
  state.counters["found"] = static_cast<double>(found);
}

#define SEARCH_BENCH(name, query, account, att, goal_ms)                                           \
  void name(benchmark::State& state) { search_percentiles(state, query, account, att, goal_ms); } \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(200)->Arg(5000)->Arg(50000)

// Short: common, very common, absent, in one account, attachments only.
SEARCH_BENCH(BM_SearchShort, "会议", "", false, 25);
SEARCH_BENCH(BM_SearchShortOneChar, "的", "", false, 25);
SEARCH_BENCH(BM_SearchShortAbsent, "5%", "", false, 25);
SEARCH_BENCH(BM_SearchShortOneAccount, "会议", "user3@example.cn", false, 25);
SEARCH_BENCH(BM_SearchShortAttachments, "会议", "", true, 25);
// Long: in every message, a common pair of words, rare, in one account,
// attachments only.
SEARCH_BENCH(BM_SearchLongEveryRow, "王小明", "", false, 5);
SEARCH_BENCH(BM_SearchLong, "项目进度", "", false, 5);
SEARCH_BENCH(BM_SearchLongRare, "北京出差报销", "user3@example.cn", false, 5);
SEARCH_BENCH(BM_SearchLongOneAccount, "王小明", "user3@example.cn", false, 5);
SEARCH_BENCH(BM_SearchLongAttachments, "王小明", "", true, 5);
// A phrase of 11 trigrams in every message, all messages and attachments only.
SEARCH_BENCH(BM_SearchLongPhrase, "wang.xiaoming", "", false, 5);
SEARCH_BENCH(BM_SearchLongPhraseAttachments, "wang.xiaoming", "", true, 5);

// A sync with 5 new messages (and the 5 oldest dropping out) while the cache
// is large.
void BM_ReplaceFolderFiveNewInBigCache(benchmark::State& state) {
  auto& cache = big_cache(static_cast<std::size_t>(state.range(0)));
  auto older = folder_list(900000001, 100), newer = folder_list(900000006, 100);
  check(replace_folder(*cache.store, "a@example.cn", "inbox", older));
  bool flip = false;
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    check(replace_folder(*cache.store, "a@example.cn", "inbox", flip ? older : newer));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    flip = !flip;
  }
  report(state, std::move(ms), cache.messages, 20);
}
BENCHMARK(BM_ReplaceFolderFiveNewInBigCache)->Unit(benchmark::kMillisecond)->Iterations(200)->Arg(5000)->Arg(50000);

void BM_ReplaceFolderUnchangedInBigCache(benchmark::State& state) {
  auto& cache = big_cache(static_cast<std::size_t>(state.range(0)));
  auto items = folder_list(900000001, 100);
  check(replace_folder(*cache.store, "a@example.cn", "inbox", items));
  for (auto _ : state) check(replace_folder(*cache.store, "a@example.cn", "inbox", items));
  state.counters["cache"] = static_cast<double>(cache.messages);
}
BENCHMARK(BM_ReplaceFolderUnchangedInBigCache)->Unit(benchmark::kMillisecond)->Arg(5000)->Arg(50000);

// Opening a cache in the first layout migrates it: the one-time cost at the
// first start of this build, for a cache of that size.
void BM_MigrateFirstLayout(benchmark::State& state) {
  auto& cache = big_cache(static_cast<std::size_t>(state.range(0)));
  lab::TempDir dir;
  {
    sqlite3* db = nullptr;
    sqlite3_open((dir / "first.db").c_str(), &db);
    std::string copy = std::string(test::first_layout_schema) + "ATTACH '" + (cache.dir / "cache.db").string() +
                       "' AS src;"
                       "INSERT INTO mails SELECT account, folder, uid, has_att, text, json FROM src.mails;"
                       "INSERT INTO mails_fts SELECT account, folder, uid, text FROM src.mails;";
    if (sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_close(db);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(dir / "cache.db");
    std::filesystem::copy_file(dir / "first.db", dir / "cache.db");
    state.ResumeTiming();
    open_store(dir);
  }
  state.counters["cache"] = static_cast<double>(cache.messages);
}
BENCHMARK(BM_MigrateFirstLayout)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(5000)->Arg(50000);

}  // namespace
}  // namespace tolvard

BENCHMARK_MAIN();
