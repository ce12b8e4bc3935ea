#pragma once
// An OutMail to a complete RFC 5322 message with its SMTP envelope.
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records.hpp"
#include "result.hpp"

namespace tolvard {

// An attachment carried over from a forwarded message.
struct ForwardedAttachment {
  std::string name;
  std::string content;  // raw bytes
};

struct Envelope {
  std::string from;
  std::vector<std::string> recipients;  // To, then Cc, then Bcc; duplicates kept
};

struct BuiltMessage {
  Envelope envelope;
  std::string bytes;  // the whole message, CRLF line ends, no Bcc header but a draft's
};

// "构建邮件失败：{cause}" for a build the builder itself refuses.
std::string message_build_error_text(std::string_view cause);

// `message_id` is the complete header value with its angle brackets (a
// draft's, or new_message_id for a send); nullopt writes no Message-ID. Errors are the user-facing texts
// ("发件地址无效：…", "收件人地址无效（…）：…", "附件 … 解码失败：…", "构建邮件失败：…").
Result<BuiltMessage> build_message(std::string_view from_address, const OutMail& out,
                                   std::span<const ForwardedAttachment> extra_attachments,
                                   const std::optional<std::string>& message_id,
                                   std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// A stored draft: as build_message with the draft's Message-ID, but the Bcc
// header is written (RFC 5322 allows it in a draft), so a reopened draft
// still has its blind copies.
Result<BuiltMessage> build_draft_message(std::string_view from_address, const OutMail& out,
                                         const std::string& message_id,
                                         std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace tolvard
