#include "folder_role.hpp"

#include <fmt/format.h>
#include <glib.h>

#include <array>
#include <memory>
#include <vector>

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
  return a == "\\Noinferiors" || a == "\\Noselect" || a == "\\Marked" || a == "\\Unmarked";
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
  std::optional<std::string> by_name;
  for (const auto& m : mailboxes) {
    for (const auto& a : m.attributes) {
      if (!is_state_attribute(a) && a.find(rule->special_use) != std::string::npos) return m.name;
    }
    if (by_name) continue;
    std::string lower = unicode_lower(m.name);
    for (auto c : rule->candidates) {
      if (lower.find(c) != std::string::npos) {
        by_name = m.name;
        break;
      }
    }
  }
  return by_name;
}

Result<std::string> resolve_folder(ImapSession& session, std::string_view role) {
  if (role == "inbox") return std::string("INBOX");
  if (!rule_for(role)) return fail(fmt::format("未知文件夹：{}", role));
  auto listed = session.list_all();
  if (!listed) return fail(fmt::format("读取文件夹失败：{}", listed.error()));
  if (auto name = choose_folder(role, *listed)) return *name;
  return fail(fmt::format("服务器上找不到“{}”对应的文件夹", role));
}

}  // namespace tolvard
