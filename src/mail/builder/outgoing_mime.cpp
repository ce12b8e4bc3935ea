#include "builder/outgoing_mime.hpp"

#include <fmt/format.h>

#include <random>

#include "builder/header_encoding.hpp"
#include "builder/transfer_encoding.hpp"

namespace tolvard {
namespace {

std::string random_boundary() {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::mt19937_64 random(device());
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string boundary;
  for (int i = 0; i < 40; ++i) boundary += alphabet[pick(random)];
  return boundary;
}

}  // namespace

OutgoingMime text_part(std::string_view text, std::string_view subtype) {
  const std::string content = crlf_line_ends(text);
  const TransferEncoding encoding = choose_transfer_encoding(content, false);
  OutgoingMime part;
  part.headers = {fmt::format("Content-Type: text/{}; charset=utf-8", subtype),
                  fmt::format("Content-Transfer-Encoding: {}", transfer_encoding_name(encoding))};
  part.body = encode_content(content, encoding);
  return part;
}

OutgoingMime attachment_part(std::string_view name, std::string_view bytes) {
  const TransferEncoding encoding = choose_transfer_encoding(bytes, true);
  OutgoingMime part;
  part.headers = {attachment_disposition_header(name), "Content-Type: application/octet-stream",
                  fmt::format("Content-Transfer-Encoding: {}", transfer_encoding_name(encoding))};
  part.body = encode_content(bytes, encoding);
  return part;
}

OutgoingMime multipart_of(std::string kind, std::vector<OutgoingMime> parts) {
  OutgoingMime mime;
  mime.multipart = std::move(kind);
  mime.parts = std::move(parts);
  return mime;
}

void write_outgoing_mime(const OutgoingMime& mime, std::string& out) {
  if (mime.multipart.empty()) {
    for (const std::string& header : mime.headers) out += header + "\r\n";
    out += "\r\n";
    out += mime.body;
    return;
  }
  const std::string boundary = random_boundary();
  out += fmt::format("Content-Type: multipart/{};\r\n boundary=\"{}\"\r\n\r\n", mime.multipart, boundary);
  for (const OutgoingMime& part : mime.parts) {
    out += fmt::format("--{}\r\n", boundary);
    write_outgoing_mime(part, out);
    out += "\r\n";
  }
  out += fmt::format("--{}--\r\n", boundary);
}

}  // namespace tolvard
