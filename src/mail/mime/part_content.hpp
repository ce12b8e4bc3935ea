#pragma once
// A MIME part's body bytes: viewed where they stand in the message, with
// the transfer encoding undone, or only measured.
#include <gmime/gmime.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvard {

// The transfer-encoded content of a part whose content stream is `stream`,
// from a parse of `raw`: a view into `raw`, or into `copy` when the stream is
// no window on it.
std::string_view content_bytes(GMimeStream* stream, std::string_view raw, std::string& copy);

// Base64 leniently (padded chunks continue), quoted-printable and uuencode by
// GMime; other encodings are copied as they are.
std::string undo_transfer_encoding(std::string_view encoded, GMimeContentEncoding encoding);

// Content that undo_transfer_encoding would only copy.
bool undecoded(GMimeContentEncoding encoding);

// undo_transfer_encoding(encoded, encoding).size(), without keeping the result.
std::uint64_t decoded_size(std::string_view encoded, GMimeContentEncoding encoding);

}  // namespace tolvard
