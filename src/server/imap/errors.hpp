#pragma once
// The IMAP client's own error texts; they travel, unchanged, as the cause
// inside the program's messages.
namespace tolvard::imap {

inline constexpr const char* kConnectionLost = "Connection Lost";
inline constexpr const char* kParseError = "Unable to parse status response";
inline constexpr const char* kUnexpectedResponse = "Encountered unexpected parse response";
inline constexpr const char* kNotUtf8 = "Unable to parse data as UTF-8 text";
inline constexpr const char* kAppendRefused = "Could not append mail to mailbox";
// A command that outgrows its CommandLimits; shown after the step's own
// prefix, e.g. "读取邮件失败：服务器返回的响应过多（一条命令超过 100000 条）".
inline constexpr const char* kTooManyResponses = "服务器返回的响应过多（一条命令超过 {} 条）";
inline constexpr const char* kTooMuchData = "服务器返回的数据过多（一条命令超过 {} 字节）";
inline constexpr const char* kCommandTooSlow = "服务器响应过慢，命令未能在限定时间内完成";
// "No Response: {}", "Bad Response: {}" and "Invalid character in input: {}"
// are built where the text is known.

}  // namespace tolvard::imap
