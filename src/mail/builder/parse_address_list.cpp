#include "builder/parse_address_list.hpp"

#include <fmt/format.h>

#include "utf8_text.hpp"

namespace tolvard {

Result<std::vector<MailboxAddress>> parse_address_list(std::string_view field, std::string_view label) {
  std::vector<MailboxAddress> out;
  std::size_t start = 0;
  while (start <= field.size()) {
    const std::size_t end = field.find_first_of(",;", start);
    const std::string_view piece =
        trim_white_space(field.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!piece.empty()) {
      auto mailbox = parse_mailbox(piece);
      if (!mailbox) return fail(fmt::format("{}地址无效（{}）：{}", label, piece, mailbox.error()));
      out.push_back(std::move(*mailbox));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace tolvard
