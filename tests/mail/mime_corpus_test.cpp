// The generated corpus (tests/mail/corpus/generate_corpus.py): every message
// must convert to exactly the values it was built from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "json/json_text_reader.hpp"
#include "mime/mail_item_from_fetch.hpp"

using namespace tolvard;

namespace {

// Converts the messages named in manifest.jsonl, which has one JSON object per line with a file
// name and the expected fields. The first test gathers the differences of the whole corpus into
// one report before it fails; the second compares threaded conversions with single-threaded ones.
// A message file that cannot be read comes back empty, converts to no item and is counted as a
// mismatch.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns an empty string for equal values, so the results can simply be appended and an empty
// diff means that the message matched.
std::string mismatch(const std::string& field, const std::string& want, const std::string& got) {
  return want == got ? std::string() : field + ": want [" + want + "] got [" + got + "]\n";
}

}  // namespace

TEST(GeneratedCorpus, ConvertsWithoutMismatch) {
  const std::string dir = MIME_CORPUS_DIR;
  std::istringstream manifest(read_file(dir + "/manifest.jsonl"));
  std::size_t messages = 0, mismatched = 0;
  std::string report;
  for (std::string line; std::getline(manifest, line);) {
    if (line.empty()) continue;
    auto parsed = json::parse_json(line);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    const JsonValue& want = *parsed;
    ++messages;
    const std::string file = want["file"].get<std::string>();
    auto item = mail_item_from_fetch(FetchedMessage{1, std::nullopt, {}, read_file(dir + "/" + file)}, "inbox");
    if (!item) {
      ++mismatched;
      report += file + ": no item\n";
      continue;
    }
    std::string diff;
    for (const char* field : {"subject", "from_name", "from_address", "to", "cc", "date", "message_id", "body"}) {
      // The comparison with std::string compares characters, not pointers. The last branch stands
      // for body, so a field added to the list needs its own branch here.
      const std::string got = field == std::string("subject")        ? item->subject
                              : field == std::string("from_name")    ? item->from_name
                              : field == std::string("from_address") ? item->from_address
                              : field == std::string("to")           ? item->to
                              : field == std::string("cc")           ? item->cc
                              : field == std::string("date")         ? item->date
                              : field == std::string("message_id")   ? item->message_id
                                                                     : item->body;
      diff += mismatch(field, want[field].get<std::string>(), got);
    }
    // The marker on both sides keeps an absent HTML text distinct from an empty one.
    diff += mismatch("html", want["html"].is_null() ? "<null>" : want["html"].get<std::string>(),
                     item->html.value_or("<null>"));
    std::string want_attachments, got_attachments;
    for (const auto& a : want["attachments"])
      want_attachments += a[0].get<std::string>() + "=" + std::to_string(a[1].get<std::uint64_t>()) + "; ";
    // Joined in order as name=size pairs, so a changed order counts as a mismatch too.
    for (const auto& a : item->attachments) got_attachments += a.name + "=" + std::to_string(a.size) + "; ";
    diff += mismatch("attachments", want_attachments, got_attachments);
    if (!diff.empty()) {
      ++mismatched;
      // Only the report stops growing at about 20000 characters; the count goes on.
      if (report.size() < 20000) report += file + ":\n" + diff;
    }
  }
  std::cout << "corpus: " << messages << " messages, " << mismatched << " mismatched\n";
  // Fails when the manifest is missing or cut short, where zero mismatches would prove nothing.
  EXPECT_GT(messages, 900u);
  EXPECT_EQ(mismatched, 0u) << report;
}

// Conversions run on many threads at once (one fetch per pool thread): the
// same messages give the same items on eight threads as on one.
TEST(GeneratedCorpus, ConvertsTheSameOnManyThreads) {
  const std::string dir = MIME_CORPUS_DIR;
  std::vector<std::string> messages;
  std::istringstream manifest(read_file(dir + "/manifest.jsonl"));
  for (std::string line; std::getline(manifest, line) && messages.size() < 400;) {
    auto parsed = json::parse_json(line);
    ASSERT_TRUE(parsed.has_value());
    messages.push_back(read_file(dir + "/" + (*parsed)["file"].get<std::string>()));
  }
  std::vector<std::optional<MailItem>> expected;
  for (const auto& raw : messages) expected.push_back(mail_item_from_fetch(FetchedMessage{1, 1, {}, raw}, "inbox"));
  // Each thread increments only its own slot, so no lock is needed, and the slots are read after
  // the joins.
  std::vector<int> differences(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Thread t starts at message t * 50, thread 3 at 150 for instance, and wraps around, so the
      // threads work on different messages at the same moment yet each covers the whole list.
      for (std::size_t i = 0; i < messages.size(); ++i)
        if (mail_item_from_fetch(FetchedMessage{1, 1, {}, messages[(i + t * 50) % messages.size()]}, "inbox") !=
            expected[(i + t * 50) % messages.size()])
          ++differences[t];
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(differences, std::vector<int>(8, 0));
}
