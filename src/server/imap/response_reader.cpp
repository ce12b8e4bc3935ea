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

Result<RawResponse> read_raw_response(net::BufferedStream& in, const ParseLimits& limits,
                                      CommandBudget* budget) {
  auto read_failure = [&](std::string error) {
    return fail(budget ? budget->read_failure(std::move(error)) : std::move(error));
  };
  RawResponse raw;
  std::size_t size = 0;
  for (;;) {
    auto line = in.read_line(limits.max_line);
    if (!line) return read_failure(line.error());
    if (line->kind == net::LineRead::Eof) return fail(kConnectionLost);
    if (line->kind == net::LineRead::TooLong) return fail(kParseError);
    if (budget) {
      if (auto b = budget->take_bytes(line->text.size() + 2); !b) return fail(b.error());
    }
    raw.lines += line->text;
    raw.lines += "\r\n";
    size += line->text.size() + 2;
    auto literal = announced_literal(line->text);
    if (!literal) return raw;
    // A literal that is announced but not yet read (this error) or that is
    // larger than the limit ends the connection's usefulness either way.
    if (*literal > limits.max_literal || size + *literal > limits.max_response) {
      return fail(kParseError);
    }
    if (budget) {
      if (auto b = budget->take_bytes(*literal); !b) return fail(b.error());
    }
    size += *literal;
    // The whole announced size at once: a literal is read into its final
    // buffer without regrowing it, and the reservation is only address space
    // until bytes arrive.
    std::string& data = raw.literals.emplace_back();
    data.reserve(*literal);
    auto got = in.read_exact(*literal, data);
    if (!got) return read_failure(got.error());
    if (!*got) return fail(kConnectionLost);
  }
}

}  // namespace tolvard::imap
