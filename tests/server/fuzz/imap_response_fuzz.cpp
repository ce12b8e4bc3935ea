// libFuzzer entry: any bytes as one server response, parsed as it stands and
// as the reader hands it over (each literal's bytes cut out into a buffer of
// their own). The parser must only ever return a response or a fault.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imap/response_grammar.hpp"

namespace {

using namespace tolvard::imap;

void touch(const std::optional<Response>& r) {
  // Touch what callers read, so a bad value is seen by the sanitizers.
  if (const auto* f = r ? std::get_if<FetchResponse>(&*r) : nullptr) {
    if (const std::string* m = f->whole_message()) (void)m->size();
  }
}

// Lines with the bytes of each "{n}" literal at a line end moved out, as the
// response reader keeps them; a literal cut short by the input's end is kept.
void split_literals(std::string_view raw, std::string& lines, std::vector<std::string>& literals) {
  while (!raw.empty()) {
    std::size_t lf = raw.find('\n');
    std::string_view line = raw.substr(0, lf == std::string_view::npos ? raw.size() : lf + 1);
    lines += line;
    raw.remove_prefix(line.size());
    std::string_view text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::size_t open = text.rfind('{');
    if (text.empty() || text.back() != '}' || open == std::string_view::npos) continue;
    std::size_t n = 0;
    auto [ptr, ec] = std::from_chars(text.data() + open + 1, text.data() + text.size() - 1, n);
    if (ec != std::errc() || (ptr != text.data() + text.size() - 1 && *ptr != '+')) continue;
    n = std::min(n, raw.size());
    literals.emplace_back(raw.substr(0, n));
    raw.remove_prefix(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ParseLimits limits;
  limits.max_depth = 32;
  ParseFault fault = ParseFault::Syntax;
  std::string_view raw(reinterpret_cast<const char*>(data), size);
  touch(parse_response_bytes(raw, limits, fault));
  std::string lines;
  std::vector<std::string> literals;
  split_literals(raw, lines, literals);
  touch(parse_response_bytes(lines, literals, limits, fault));
  return 0;
}
