#pragma once
// Small UTF-8 helpers: every text that enters a MailItem must be valid UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace tolvard {

bool is_valid_utf8(std::string_view bytes);
// Length of the well-formed sequence starting at `pos` (1 for ASCII), or 0.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t pos);
// 0-15 for a hexadecimal digit, else -1.
int hex_digit_value(char c);
bool is_ascii(std::string_view bytes);
// Invalid sequences become U+FFFD (one per maximal bad subpart).
std::string sanitize_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t scalar);
// Decodes one scalar at `pos` of valid UTF-8 text and advances `pos`.
char32_t next_scalar(std::string_view text, std::size_t& pos);
// Unicode White_Space.
bool is_white_space(char32_t c);
// `text` without leading and trailing White_Space.
std::string_view trim_white_space(std::string_view text);

}  // namespace tolvard
