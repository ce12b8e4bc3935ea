#include "mime/part_content.hpp"

#include <algorithm>

#include "mime/lenient_base64.hpp"

namespace tolvard {
namespace {

// Everything a stream of another kind holds (GMime's own copy of the bytes).
std::string read_stream(GMimeStream* stream) {
  std::string out;
  g_mime_stream_reset(stream);
  const gint64 length = g_mime_stream_length(stream);
  if (length > 0) out.reserve(static_cast<std::size_t>(length));
  char buffer[65536];
  for (;;) {
    const ssize_t n = g_mime_stream_read(stream, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

// A part's content bytes as they stand in the message, transfer-encoded. The
// parse runs on a memory stream over `raw`, and a part's content stream is a
// window on it, so the bytes are viewed in place; a stream of any other kind
// is read out into `copy`. GMime leaves the CR of the CRLF that belongs to a
// closing delimiter at the very end of the message in the content; such a CR
// is dropped.
std::string_view content_bytes(GMimeStream* stream, std::string_view raw, std::string& copy) {
  if (!stream) return {};
  std::string_view bytes;
  const gint64 start = stream->bound_start;
  const gint64 end = stream->bound_end < 0 ? static_cast<gint64>(raw.size()) : stream->bound_end;
  if (GMIME_IS_STREAM_MEM(stream) && GMIME_STREAM_MEM(stream)->buffer &&
      GMIME_STREAM_MEM(stream)->buffer->data == reinterpret_cast<const guint8*>(raw.data()) && start >= 0 &&
      start <= end && end <= static_cast<gint64>(raw.size())) {
    bytes = raw.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  } else {
    copy = read_stream(stream);
    bytes = copy;
  }
  const gint64 bound = stream->bound_end;
  if (!bytes.empty() && bytes.back() == '\r' && bound >= 0 && static_cast<std::size_t>(bound) < raw.size() &&
      raw[static_cast<std::size_t>(bound)] == '\n')
    bytes.remove_suffix(1);
  return bytes;
}

std::string undo_transfer_encoding(std::string_view encoded, GMimeContentEncoding encoding) {
  switch (encoding) {
    case GMIME_CONTENT_ENCODING_BASE64:
      // GMime 3.2.13 stops at the first '=' of content written in padded chunks.
      return decode_base64_lenient(encoded);
    case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE:
    case GMIME_CONTENT_ENCODING_UUENCODE: {
      GMimeEncoding state;
      g_mime_encoding_init_decode(&state, encoding);
      std::string out;
      out.resize_and_overwrite(g_mime_encoding_outlen(&state, encoded.size()) + 16, [&](char* buffer, std::size_t) {
        return g_mime_encoding_flush(&state, encoded.data(), encoded.size(), buffer);
      });
      return out;
    }
    default:
      return std::string(encoded);
  }
}

bool undecoded(GMimeContentEncoding encoding) {
  return encoding != GMIME_CONTENT_ENCODING_BASE64 && encoding != GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE &&
         encoding != GMIME_CONTENT_ENCODING_UUENCODE;
}

std::uint64_t decoded_size(std::string_view encoded, GMimeContentEncoding encoding) {
  switch (encoding) {
    case GMIME_CONTENT_ENCODING_BASE64:
      return base64_decoded_size_lenient(encoded);
    case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE:
    case GMIME_CONTENT_ENCODING_UUENCODE: {
      // Decoded a slice at a time into one small buffer.
      constexpr std::size_t kSlice = 16384;
      GMimeEncoding state;
      g_mime_encoding_init_decode(&state, encoding);
      std::string buffer(g_mime_encoding_outlen(&state, kSlice) + 16, '\0');
      std::uint64_t size = 0;
      while (!encoded.empty()) {
        const std::size_t n = std::min(kSlice, encoded.size());
        size += g_mime_encoding_step(&state, encoded.data(), n, buffer.data());
        encoded.remove_prefix(n);
      }
      return size + g_mime_encoding_flush(&state, "", 0, buffer.data());
    }
    default:
      return encoded.size();
  }
}

}  // namespace tolvard
