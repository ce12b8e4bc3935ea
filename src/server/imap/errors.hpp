#pragma once
// The IMAP client's own error texts; they travel, unchanged, as the cause
// inside the program's messages.
namespace tolvard::imap {

inline constexpr const char* kConnectionLost = "Connection Lost";
inline constexpr const char* kParseError = "Unable to parse status response";
inline constexpr const char* kUnexpectedResponse = "Encountered unexpected parse response";
inline constexpr const char* kNotUtf8 = "Unable to parse data as UTF-8 text";
inline constexpr const char* kAppendRefused = "Could not append mail to mailbox";
// "No Response: {}", "Bad Response: {}" and "Invalid character in input: {}"
// are built where the text is known.

}  // namespace tolvard::imap
