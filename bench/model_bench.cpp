// Writing and reading 100 MailItem of realistic size (Chinese text bodies of
// a few KB, an HTML part, two attachments), as the cache and replies do.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "records_json.hpp"

using namespace tolvard;

namespace {

std::vector<MailItem> sample_items() {
  std::vector<MailItem> items;
  // The newline, quotes, backslash and tab must be escaped in JSON, so the text exercises escaping
  // as well as plain copying.
  std::string paragraph = "您好，附件是本季度的项目进度报告，请查收。如有问题请随时联系我。\n\"引用\" \\ tab\t";
  for (std::uint32_t i = 0; i < 100; ++i) {
    MailItem m;
    m.uid = 1000 + i;
    m.folder = "inbox";
    m.message_id = "20240101." + std::to_string(i) + "@mail.example.cn";
    m.from_name = "张三";
    m.from_address = "zhangsan@example.cn";
    m.to = "lisi@example.cn, wangwu@example.cn";
    m.subject = "关于第" + std::to_string(i) + "季度项目进度的汇报";
    // substr counts bytes, not characters. The paragraph has 112 bytes in UTF-8, so the limit of
    // 120 takes it whole; a longer text could be cut inside a character.
    m.preview = paragraph.substr(0, 120);
    // 30 times 112 bytes make a body of 3,360 bytes, which the HTML part repeats.
    for (int k = 0; k < 30; ++k) m.body += paragraph;
    m.html = "<html><body><p>" + m.body + "</p></body></html>";
    m.date = "2024-03-01T10:20:30+08:00";
    m.unread = i % 3 == 0;
    m.attachments = {{"报告.pdf", 523412}, {"数据.xlsx", 88123}};
    items.push_back(std::move(m));
  }
  return items;
}

void BM_WriteMailItems(benchmark::State& state) {
  auto items = sample_items();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new string each round, so its growth is part of the measured time.
    std::string out;
    for (const auto& m : items) mail_item_to_json(out, m);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  // The 100 must match the count in sample_items(), or the item rate is wrong.
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_WriteMailItems);

// The texts come from mail_item_to_json before the loop, so only reading is timed.
void BM_ReadMailItems(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const auto& m : sample_items()) {
    texts.emplace_back();
    mail_item_to_json(texts.back(), m);
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& t : texts) {
      auto m = mail_item_from_json_str(t);
      benchmark::DoNotOptimize(m);
      bytes += t.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ReadMailItems);

}  // namespace

BENCHMARK_MAIN();
