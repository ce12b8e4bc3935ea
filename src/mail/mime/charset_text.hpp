#pragma once
// Bytes in a declared charset to valid UTF-8, with the corrections senders of
// Chinese and Japanese mail need: old GB labels read as GB18030, Big5 as
// CP950 (Big5-HKSCS where CP950 fails), ISO-2022-JP through CP932 so that the
// Microsoft extensions survive, and UTF-8 sent under a wrong label.
#include <string>
#include <string_view>

namespace tolvard {

std::string charset_to_utf8(std::string_view bytes, std::string_view charset);
// The same in place: text that is already UTF-8 is left where it is, not copied.
void charset_to_utf8_in_place(std::string& bytes, std::string_view charset);

}  // namespace tolvard
