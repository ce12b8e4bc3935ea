#pragma once
// RFC 2047 encoded words, repaired before GMime decodes a header. GMime 3.2.13
// loses everything after a B-encoded word that ends in '=' padding when the
// next word has the same charset, and a character split across two words
// needs their bytes joined before conversion. So every run of adjacent
// encoded words (only white space between them) is decoded here, its bytes
// joined per charset, converted with our charset rules and written back as
// one UTF-8 B word; raw 8-bit bytes outside words become UTF-8 (else read
// as GB18030). Used for subjects, display names and file names alike.
#include <string>
#include <string_view>

namespace tolvard {

std::string repair_encoded_words(std::string_view raw);

// The repaired words decoded as well: for unstructured text such as a
// Subject. Folding is removed; raw 8-bit bytes read as UTF-8, else GB18030.
std::string decode_header_text(std::string_view raw);

}  // namespace tolvard

namespace tolvard {

// RFC 2231 extended parameters (name*=charset'lang'%XX) under the old GB and
// Big5 labels are relabelled to the supersets senders actually write, before
// GMime converts them.
std::string repair_parameter_charsets(std::string_view raw);

}  // namespace tolvard
