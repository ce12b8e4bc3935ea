#pragma once
// Small UTF-8 helpers: every text that enters a MailItem must be valid UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace tolvard {

bool is_valid_utf8(std::string_view bytes);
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
