#pragma once
// The per-part transfer encoding (8-bit transport is never assumed) and the
// encoders behind it.
#include <string>
#include <string_view>

namespace tolvard {

enum class TransferEncoding { seven_bit, quoted_printable, base64 };

// `attachment`: any byte above 0x7F forces base64, and CR/LF count as line
// ends only in CRLF pairs.
TransferEncoding choose_transfer_encoding(std::string_view content, bool attachment);
std::string_view transfer_encoding_name(TransferEncoding encoding);
// The content encoded, CRLF line ends, ending without a final line break.
std::string encode_content(std::string_view content, TransferEncoding encoding);

// A lone LF becomes CRLF.
std::string crlf_line_ends(std::string_view text);

}  // namespace tolvard
