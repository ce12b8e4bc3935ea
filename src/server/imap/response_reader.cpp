#include "imap/response_reader.hpp"

#include <charconv>
#include <optional>

#include "imap/errors.hpp"

namespace tolvard::imap {
namespace {

// The size of a literal announced at the end of a line: "{123}" or "{123+}".
std::optional<std::size_t> announced_literal(std::string_view line) {
  if (line.empty() || line.back() != '}') return std::nullopt;
  std::size_t open = line.rfind('{');
  if (open == std::string_view::npos) return std::nullopt;
  std::string_view digits = line.substr(open + 1, line.size() - open - 2);
  if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
  std::size_t n = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return n;
}

}  // namespace

Result<std::string> read_raw_response(net::BufferedStream& in, const ParseLimits& limits) {
  std::string raw;
  for (;;) {
    auto line = in.read_line(limits.max_line);
    if (!line) return fail(line.error());
    if (line->kind == net::LineRead::Eof) return fail(kConnectionLost);
    if (line->kind == net::LineRead::TooLong) return fail(kParseError);
    raw += line->text;
    raw += "\r\n";
    auto literal = announced_literal(line->text);
    if (!literal) return raw;
    // A literal that is announced but not yet read (this error) or that is
    // larger than the limit ends the connection's usefulness either way.
    if (*literal > limits.max_literal || raw.size() + *literal > limits.max_response) {
      return fail(kParseError);
    }
    auto got = in.read_exact(*literal, raw);
    if (!got) return fail(got.error());
    if (!*got) return fail(kConnectionLost);
  }
}

}  // namespace tolvard::imap
