#include "builder/mailbox_address.hpp"

#include <cctype>

#include "utf8_text.hpp"

namespace tolvard {
namespace {

bool is_user_byte(unsigned char c) {
  if (c >= 0x80) return true;  // internationalised local parts (SMTPUTF8)
  if (std::isalnum(c)) return true;
  return std::string_view(".!#$%&'*+/=?^_`{|}~-").find(static_cast<char>(c)) != std::string_view::npos;
}

bool valid_user(std::string_view user) {
  if (user.empty()) return false;
  for (unsigned char c : user)
    if (!is_user_byte(c)) return false;
  return true;
}

bool valid_label(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (unsigned char c : label)
    if (!(c >= 0x80 || std::isalnum(c) || c == '-')) return false;
  return true;
}

bool valid_domain(std::string_view domain) {
  if (domain.size() >= 2 && domain.front() == '[' && domain.back() == ']') {
    // An address literal: [192.0.2.1] or [IPv6:...].
    for (unsigned char c : domain.substr(1, domain.size() - 2))
      if (!(std::isxdigit(c) || c == '.' || c == ':' || std::isalpha(c))) return false;
    return domain.size() > 2;
  }
  if (domain.empty() || domain.size() > 253) return false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = domain.find('.', start);
    if (!valid_label(domain.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start)))
      return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

Result<std::string> parse_address(std::string_view text) {
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos) return fail(std::string("Missing domain or user"));
  if (!valid_user(text.substr(0, at))) return fail(std::string("Invalid email user"));
  if (!valid_domain(text.substr(at + 1))) return fail(std::string("Invalid email domain"));
  return std::string(text);
}

// A display name as typed: surrounding quotes dropped (inside them a
// backslash escapes the next character, as in any quoted string), line
// breaks made spaces so that a name can never carry a header of its own.
Result<std::string> display_name(std::string_view raw) {
  std::string_view name = trim_white_space(raw);
  const bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"';
  if (quoted) name = name.substr(1, name.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (quoted && name[i] == '\\' && i + 1 < name.size()) {
      ++i;  // the escaped character, taken as it is
    } else if (name[i] == '"' && (quoted || i == 0 || name[i - 1] != '\\')) {
      return fail(std::string("Invalid input"));
    }
    const char c = name[i];
    if (c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

Result<MailboxAddress> parse_mailbox(std::string_view raw) {
  const std::string_view text = trim_white_space(raw);
  const std::size_t open = text.find('<');
  const std::size_t close = text.find('>');
  if (open == std::string_view::npos) {
    auto email = parse_address(text);
    if (!email) return fail(email.error());
    return MailboxAddress{"", *email};
  }
  if (close == std::string_view::npos || close < open) return fail(std::string("Unbalanced angle bracket"));
  if (!trim_white_space(text.substr(close + 1)).empty() || text.find('<', open + 1) < close)
    return fail(std::string("Invalid input"));
  auto name = display_name(text.substr(0, open));
  if (!name) return fail(name.error());
  auto email = parse_address(trim_white_space(text.substr(open + 1, close - open - 1)));
  if (!email) return fail(email.error());
  return MailboxAddress{*name, *email};
}

}  // namespace tolvard
