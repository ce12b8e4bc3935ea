#include "builder/transfer_encoding.hpp"

#include <fmt/format.h>

#include "builder/strict_base64.hpp"

namespace tolvard {
namespace {

bool is_printable(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || c == '\t'; }

std::string base64_lines(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 / 3 + bytes.size() / 57 * 2 + 4);
  for (std::size_t start = 0; start < bytes.size(); start += 57) {
    if (start > 0) out += "\r\n";
    append_base64(out, bytes.substr(start, 57));
  }
  return out;
}

// RFC 2045 quoted-printable: CRLF pairs are line breaks, every other CR or
// LF is escaped, so attachment bytes come back unchanged.
std::string quoted_printable(std::string_view in) {
  std::string out;
  std::size_t line = 0;
  const auto emit = [&](std::string_view piece) {
    if (line + piece.size() > 75) {
      out += "=\r\n";
      line = 0;
    }
    out += piece;
    line += piece.size();
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
      out += "\r\n";
      line = 0;
      ++i;
      continue;
    }
    const bool line_end_follows = i + 1 == in.size() || (i + 2 <= in.size() && in.substr(i + 1, 2) == "\r\n");
    if ((c == ' ' || c == '\t') && line_end_follows) {
      emit(fmt::format("={:02X}", c));  // trailing white space would be lost
    } else if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
      // A line starting with "." is escaped so no transport can mistake it for an end mark.
      if (c == '.' && line == 0) emit("=2E");
      else emit(std::string_view(reinterpret_cast<const char*>(&in[i]), 1));
    } else {
      emit(fmt::format("={:02X}", c));
    }
  }
  return out;
}

}  // namespace

std::string crlf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

TransferEncoding choose_transfer_encoding(std::string_view content, bool attachment) {
  bool seven_bit = true;
  bool ascii = true;
  std::size_t unprintable = 0;
  std::size_t stretch = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    const auto c = static_cast<unsigned char>(content[i]);
    if (c > 0x7F) ascii = false;
    if (c == 0) seven_bit = false;  // RFC 2045: 7bit data holds no NUL
    if (!is_printable(c)) ++unprintable;
    if (c == '\n') {
      if (attachment && (i == 0 || content[i - 1] != '\r')) seven_bit = false;
      stretch = 0;
      continue;
    }
    if (c == '\r' && (i + 1 >= content.size() || content[i + 1] != '\n')) seven_bit = false;
    if (++stretch > 75) seven_bit = false;
  }
  if (ascii && seven_bit) return TransferEncoding::seven_bit;
  if (attachment && !ascii) return TransferEncoding::base64;
  return unprintable * 3 > content.size() ? TransferEncoding::base64 : TransferEncoding::quoted_printable;
}

std::string_view transfer_encoding_name(TransferEncoding encoding) {
  switch (encoding) {
    case TransferEncoding::seven_bit:
      return "7bit";
    case TransferEncoding::quoted_printable:
      return "quoted-printable";
    case TransferEncoding::base64:
      return "base64";
  }
  return "base64";
}

std::string encode_content(std::string_view content, TransferEncoding encoding) {
  switch (encoding) {
    case TransferEncoding::seven_bit:
      return std::string(content);
    case TransferEncoding::quoted_printable:
      return quoted_printable(content);
    case TransferEncoding::base64:
      return base64_lines(content);
  }
  return base64_lines(content);
}

}  // namespace tolvard
