#pragma once
// The plain records every subsystem passes around. Field order is the order
// of the JSON members on writing and of the elements of the array form.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvard {

// One account's settings; the authorisation code is never part of it.
struct AccountConfig {
  std::string id;
  std::string name;
  std::string address;
  std::string imap_host;
  std::uint16_t imap_port = 0;
  std::string smtp_host;
  std::uint16_t smtp_port = 0;  // 465: implicit TLS, otherwise STARTTLS
  bool save_sent_copy = false;
  bool operator==(const AccountConfig&) const = default;
};

inline AccountConfig clone_account_config(const AccountConfig& c) { return c; }

struct AttachmentItem {
  std::string name;
  std::uint64_t size = 0;  // decoded length in bytes
  bool operator==(const AttachmentItem&) const = default;
};

// One message as listed, cached and shown. The cache stores it with
// `account` empty; replies fill it in.
struct MailItem {
  std::string account;
  std::uint32_t uid = 0;
  std::string folder;      // role key: inbox, sent, drafts, junk, trash
  std::string message_id;  // without angle brackets
  std::string from_name;
  std::string from_address;
  std::string to;
  std::string cc;
  std::string subject;
  std::string preview;
  std::string body;
  std::optional<std::string> html;
  std::string date;  // RFC 3339, empty when absent
  bool unread = false;
  bool starred = false;
  std::vector<AttachmentItem> attachments;
  bool operator==(const MailItem&) const = default;
};

struct OutAttachment {
  std::string name;
  std::string data;  // standard base64, decoded by the message builder
  bool operator==(const OutAttachment&) const = default;
};

struct ForwardRef {
  std::string folder;
  std::uint32_t uid = 0;
  bool operator==(const ForwardRef&) const = default;
};

// An outgoing message or draft as the composer sends it.
struct OutMail {
  std::string to;  // pieces separated by "," or ";"
  std::string cc;
  std::string bcc;
  std::string subject;
  std::string text;
  std::optional<std::string> html;  // an empty text is present, not none
  std::vector<OutAttachment> attachments;
  std::optional<std::string> in_reply_to;
  std::optional<ForwardRef> forward;
  std::optional<std::string> draft_id;
  bool operator==(const OutMail&) const = default;
};

}  // namespace tolvard
