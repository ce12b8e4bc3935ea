// Conversion of a corpus of realistic mail (the generated corpus with large
// attachments mixed in: mixed sizes, CJK charsets) against GMime's bare parse
// of the same files with every part decoded, interleaved in one run, and one
// large message with attachments.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "builder/build_message.hpp"
#include "builder/strict_base64.hpp"
#include "mime/html_text.hpp"
#include "mime/mail_item_from_fetch.hpp"

using namespace tolvard;

namespace {

// Reads in binary so that line ends and 8-bit text arrive unchanged. A file that can't be opened
// gives an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The corpus is read once and then stays in memory, so disk access is not timed. A directory that
// already holds manifest.jsonl is used as it is; otherwise the generator runs first, and the
// process aborts if that fails.
const std::vector<std::string>& corpus() {
  static const std::vector<std::string> messages = [] {
    const std::filesystem::path dir = MIME_CORPUS_DIR;
    if (!std::filesystem::exists(dir / "manifest.jsonl")) {
      const std::string command =
          std::string("/usr/bin/python3 ") + MIME_CORPUS_GENERATOR + " " + dir.string() + " 1000 --large-attachments";
      if (std::system(command.c_str()) != 0) std::abort();
    }
    std::vector<std::string> out;
    // Directory order is unspecified, but both sides of the comparison walk this one vector, so
    // they meet the messages in the same order.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".eml") out.push_back(read_file(entry.path()));
    return out;
  }();
  return messages;
}

std::size_t total_bytes(const std::vector<std::string>& messages) {
  std::size_t n = 0;
  for (const auto& m : messages) n += m.size();
  return n;
}

// The fetch hands each message text over without a copy; so does this.
const std::vector<FetchedMessage>& fetched_corpus() {
  // corpus() finishes its own static inside this initializer, so the strings are destroyed after
  // the messages made from them.
  static const std::vector<FetchedMessage> fetched = [] {
    std::vector<FetchedMessage> out;
    for (const std::string& raw : corpus()) out.push_back(FetchedMessage{1, 1, {}, raw});
    return out;
  }();
  return fetched;
}

// DoNotOptimize keeps the compiler from dropping a conversion whose result nobody reads. Each
// result is destroyed within the loop, so freeing it is part of the measured time.
void convert_all(const std::vector<FetchedMessage>& messages) {
  for (const FetchedMessage& fetch : messages) benchmark::DoNotOptimize(mail_item_from_fetch(fetch, "inbox"));
}

// GMime alone: parse, then decode every leaf part's content.
void decode_all(GMimeObject* object) {
  // Containers only recurse: a multipart into its children, an attached message into its own body.
  // The getters return borrowed references, so nothing but the stream created below is released.
  if (GMIME_IS_MULTIPART(object)) {
    for (int i = 0, n = g_mime_multipart_get_count(GMIME_MULTIPART(object)); i < n; ++i)
      decode_all(g_mime_multipart_get_part(GMIME_MULTIPART(object), i));
  } else if (GMIME_IS_MESSAGE_PART(object)) {
    if (GMimeMessage* m = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object)))
      if (GMimeObject* body = g_mime_message_get_mime_part(m)) decode_all(body);
  } else if (GMIME_IS_PART(object)) {
    if (GMimeDataWrapper* w = g_mime_part_get_content(GMIME_PART(object))) {
      GMimeStream* out = g_mime_stream_mem_new();
      // Writing the wrapper out undoes the transfer encoding, such as base64, and keeps the bytes
      // in memory; the charset is not converted.
      g_mime_data_wrapper_write_to_stream(w, out);
      g_object_unref(out);
    }
  }
}

void bare_parse_all(const std::vector<std::string>& messages) {
  for (const std::string& raw : messages) {
    // GMime copies the buffer into the stream, so this copy counts towards the bare parse.
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    // A message the parser can't construct comes back null and is skipped, while parser and stream
    // are still released below.
    if (message) {
      if (GMimeObject* body = g_mime_message_get_mime_part(message)) decode_all(body);
      benchmark::DoNotOptimize(g_mime_message_get_subject(message));
      g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
  }
}

// Takes a copy, so the caller's rounds keep their order. The input must not be empty; with 15
// rounds the result is element 7 after sorting, and an even count gives the upper of the two
// middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Goal: conversion throughput >= 1.2x that of GMime's bare parse. Each
// round converts the corpus and then bare-parses it, so both see the same
// load on the machine; the medians of the rounds are compared.
constexpr double kConversionGoal = 1.2;

void ConversionAgainstBareParse(benchmark::State& state) {
  const auto& messages = corpus();
  const auto& fetched = fetched_corpus();
  // GMime must be initialized before bare_parse_all uses it directly. Here, like the loading of
  // both corpora above, it stays outside the timed rounds.
  g_mime_init();
  std::vector<double> convert_s, bare_s;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    convert_all(fetched);
    const auto t1 = std::chrono::steady_clock::now();
    bare_parse_all(messages);
    const auto t2 = std::chrono::steady_clock::now();
    convert_s.push_back(std::chrono::duration<double>(t1 - t0).count());
    bare_s.push_back(std::chrono::duration<double>(t2 - t1).count());
    // Only the conversion becomes the benchmark's reported time; the bare parse shows up in the
    // counters and the printed line.
    state.SetIterationTime(convert_s.back());
  }
  const double mb = static_cast<double>(total_bytes(messages)) / 1e6;
  const double convert_rate = mb / median(convert_s), bare_rate = mb / median(bare_s);
  // The size cancels out, leaving bare time over conversion time: medians of 0.5 s for the
  // conversion and 0.75 s for the bare parse give 1.5x.
  const double ratio = convert_rate / bare_rate;
  state.counters["convert_MB/s"] = convert_rate;
  state.counters["bare_MB/s"] = bare_rate;
  state.counters["ratio"] = ratio;
  std::printf("conversion / GMime bare parse throughput: %.2fx (goal >= %.1fx: %s); %.1f vs %.1f MB/s, "
              "%zu messages, %.1f MB\n",
              ratio, kConversionGoal, ratio >= kConversionGoal ? "met" : "NOT met", convert_rate, bare_rate,
              messages.size(), mb);
}
BENCHMARK(ConversionAgainstBareParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

const std::string& large_message() {
  static const std::string bytes = [] {
    // The fixed seed gives the same bytes in every run, so results can be compared. Four
    // attachments of 1,250,000 bytes make 5 MB, about 6.7 MB once in base64.
    std::mt19937 random(7);
    OutMail out;
    out.to = "reader@example.cn";
    out.subject = "五兆字节的附件测试";
    out.text = std::string(20000, 'x');
    out.html = "<p>" + std::string(20000, 'y') + "</p>";
    for (int i = 0; i < 4; ++i) {
      std::string data(1250 * 1000, '\0');
      for (auto& c : data) c = static_cast<char>(random());
      out.attachments.push_back({"附件" + std::to_string(i) + ".bin", encode_base64(data)});
    }
    return build_message("me@example.cn", out, {}, std::nullopt)->bytes;
  }();
  return bytes;
}

void ConvertLargeMessage(benchmark::State& state) {
  const std::string& raw = large_message();
  for (auto _ : state) benchmark::DoNotOptimize(mail_item_from_fetch(FetchedMessage{1, 1, {}, raw}, "inbox"));
  // Counts the raw message, so the rate is per byte of base64 text and not per byte of decoded
  // attachment.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(ConvertLargeMessage)->Unit(benchmark::kMillisecond);

// The attachment is encoded before the loop, so only build_message is timed, with about 6.7 MB of
// base64 as its input. The rate counts the 5,000,000 bytes before encoding, so it can't be
// compared directly with that of ConvertLargeMessage.
void BuildLargeMessage(benchmark::State& state) {
  OutMail out;
  out.to = "reader@example.cn";
  out.text = "body";
  std::string data(5 * 1000 * 1000, '\0');
  std::mt19937 random(9);
  for (auto& c : data) c = static_cast<char>(random());
  out.attachments.push_back({"big.bin", encode_base64(data)});
  for (auto _ : state) benchmark::DoNotOptimize(build_message("me@example.cn", out, {}, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BuildLargeMessage)->Unit(benchmark::kMillisecond);

// Hostile markup: one tag of a megabyte must cost what a megabyte of text does.
void HtmlToTextOneLongTag(benchmark::State& state) {
  // 1,000,006 bytes in all, nearly all of them the tag's name. A scan that went back over the tag
  // for each character would show here as a collapsed rate.
  const std::string html = "<" + std::string(1000 * 1000, 'a') + ">text";
  for (auto _ : state) benchmark::DoNotOptimize(html_to_text(html));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(HtmlToTextOneLongTag)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
