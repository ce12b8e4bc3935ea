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

// The name below a personal namespace: "INBOX.Sent" is "Sent" on a server
// whose personal mailboxes live under "INBOX." (with or without the
// delimiter in the prefix).
std::string_view personal_name(std::string_view name,
                               std::span<const imap::NamespaceResponse::Namespace> personal) {
  for (const auto& ns : personal) {
    if (ns.prefix.empty() || name.size() <= ns.prefix.size() ||
        !imap::same_ascii_text(name.substr(0, ns.prefix.size()), ns.prefix)) {
      continue;
    }
    std::string_view below = name.substr(ns.prefix.size());
    if (ns.delimiter && !ns.prefix.ends_with(*ns.delimiter) && below.starts_with(*ns.delimiter)) {
      below.remove_prefix(ns.delimiter->size());
    }
    return below;
  }
  return name;
}

std::optional<std::string> by_attribute(const RoleRule& rule, std::span<const imap::ListResponse> mailboxes) {
  for (const auto& m : mailboxes) {
    for (const auto& a : m.attributes) {
      if (attribute_names_use(a, rule.special_use)) return m.name;
    }
  }
  return std::nullopt;
}

std::string unicode_lower(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> lower(
      g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), g_free);
  return lower ? std::string(lower.get()) : text;
}

}  // namespace

std::optional<std::string> choose_folder(std::string_view role,
                                         std::span<const imap::ListResponse> mailboxes,
                                         std::span<const imap::NamespaceResponse::Namespace> personal) {
  const RoleRule* rule = rule_for(role);
  if (!rule) return std::nullopt;
  if (auto chosen = by_attribute(*rule, mailboxes)) return chosen;
  // A whole name before a name that merely holds the word: "Sent" is the
  // sent folder, not "Archive/Sent 2019" listed before it.
  for (const auto& m : mailboxes) {
    std::string lower = unicode_lower(std::string(personal_name(m.name, personal)));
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
  const RoleRule* rule = rule_for(role);
  if (!rule) return fail(fmt::format("未知文件夹：{}", role));
  // RFC 6154 promises the attributes only when asked for. A capability
  // list that cannot be read leaves a plain LIST (a broken session fails it).
  auto capabilities = session.capabilities();
  const bool special_use = capabilities && (capability_listed(*capabilities, "SPECIAL-USE") ||
                                            capability_listed(*capabilities, "LIST-EXTENDED"));
  auto listed = session.list_all(special_use);
  if (!listed) return fail(fmt::format("读取文件夹失败：{}", listed.error()));
  if (auto chosen = by_attribute(*rule, *listed)) return *chosen;
  // The names are judged below the personal namespace; a refused NAMESPACE
  // leaves them whole.
  std::vector<imap::NamespaceResponse::Namespace> personal;
  if (capabilities && capability_listed(*capabilities, "NAMESPACE")) {
    auto asked = session.personal_namespaces();
    if (!asked && session.client().broken()) return fail(fmt::format("读取文件夹失败：{}", asked.error()));
    if (asked) personal = std::move(*asked);
  }
  if (auto name = choose_folder(role, *listed, personal)) return *name;
  return fail(fmt::format("服务器上找不到“{}”对应的文件夹", role));
}

}  // namespace tolvard
