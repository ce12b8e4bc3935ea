#include "folder_role.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <array>
#include <memory>
#include <vector>

#include "imap/same_ascii_text.hpp"

namespace tolvard {
namespace {

struct RoleRule {
  std::string_view role;
  std::string_view special_use;
  std::vector<std::string_view> candidates;
};

const RoleRule* rule_for(std::string_view role) {
  static const std::array<RoleRule, 4> rules{{
      {"sent", "Sent", {"sent messages", "sent items", "sent", "已发送"}},
      {"drafts", "Drafts", {"drafts", "draft", "草稿"}},
      {"junk", "Junk", {"junk", "spam", "垃圾"}},
      {"trash", "Trash", {"deleted messages", "trash", "deleted items", "已删除"}},
  }};
  for (const auto& r : rules) {
    if (r.role == role) return &r;
  }
  return nullptr;
}

// These attributes describe the mailbox's state, not its use.
bool is_state_attribute(std::string_view a) {
  for (std::string_view state : {"\\Noinferiors", "\\Noselect", "\\Marked", "\\Unmarked"}) {
    if (imap::same_ascii_text(a, state)) return true;
  }
  return false;
}

// Attributes are case-insensitive: Cyrus sends \sent and \trash.
bool attribute_names_use(std::string_view attribute, std::string_view special_use) {
  std::string lower(attribute);
  for (char& c : lower) c = imap::ascii_lower(c);
  std::string keyword(special_use);
  for (char& c : keyword) c = imap::ascii_lower(c);
  return !is_state_attribute(attribute) && lower.find(keyword) != std::string::npos;
}

// The name below the personal namespace: "INBOX.Sent" on servers whose
// personal mailboxes live under INBOX is "Sent".
std::string_view personal_name(const imap::ListResponse& m) {
  std::string_view name = m.name;
  if (m.delimiter && m.delimiter->size() == 1 && name.size() > 6 &&
      imap::same_ascii_text(name.substr(0, 5), "INBOX") && name[5] == (*m.delimiter)[0]) {
    name.remove_prefix(6);
  }
  return name;
}

std::string unicode_lower(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> lower(
      g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), g_free);
  return lower ? std::string(lower.get()) : text;
}

}  // namespace

std::optional<std::string> choose_folder(std::string_view role,
                                         std::span<const imap::ListResponse> mailboxes) {
  const RoleRule* rule = rule_for(role);
  if (!rule) return std::nullopt;
  for (const auto& m : mailboxes) {
    for (const auto& a : m.attributes) {
      if (attribute_names_use(a, rule->special_use)) return m.name;
    }
  }
  // A whole name before a name that merely holds the word: "Sent" is the
  // sent folder, not "Archive/Sent 2019" listed before it.
  for (const auto& m : mailboxes) {
    std::string lower = unicode_lower(std::string(personal_name(m)));
    for (auto c : rule->candidates) {
      if (lower == c) return m.name;
    }
  }
  for (const auto& m : mailboxes) {
    std::string lower = unicode_lower(m.name);
    for (auto c : rule->candidates) {
      if (lower.find(c) != std::string::npos) return m.name;
    }
  }
  return std::nullopt;
}

Result<std::string> resolve_folder(ImapSession& session, std::string_view role) {
  if (role == "inbox") return std::string("INBOX");
  if (!rule_for(role)) return fail(fmt::format("未知文件夹：{}", role));
  // RFC 6154 promises the attributes only when asked for. A capability
  // list that cannot be read leaves a plain LIST (a broken session fails it).
  auto capabilities = session.capabilities();
  const bool special_use = capabilities && (capability_listed(*capabilities, "SPECIAL-USE") ||
                                            capability_listed(*capabilities, "LIST-EXTENDED"));
  auto listed = session.list_all(special_use);
  if (!listed) return fail(fmt::format("读取文件夹失败：{}", listed.error()));
  if (auto name = choose_folder(role, *listed)) return *name;
  return fail(fmt::format("服务器上找不到“{}”对应的文件夹", role));
}

}  // namespace tolvard
