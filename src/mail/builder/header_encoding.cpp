/*
 * Produces header text for subjects, mailbox lists and attachment names, aiming at lines of at
 * most 76 characters and leaving the final CRLF to the caller. Subjects and mailbox names are
 * first cut into tokens, at spaces or as base64 encoded words, which append_folded joins while a
 * running column decides where to break. That column is passed by reference, so it carries over
 * from one mailbox to the next. Attachment names take a separate path, because a long parameter is
 * continued in numbered pieces instead of being folded at spaces.
 */
#include "builder/header_encoding.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "builder/strict_base64.hpp"
#include "utf8_text.hpp"

namespace tolvard {
namespace {

constexpr std::size_t kLineLimit = 76;
constexpr std::size_t kWordBytes = 39;  // 52 base64 characters: a 64-character word

bool is_printable_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

// Words of at most kWordBytes bytes, never splitting a character.
std::vector<std::string> encoded_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    for (std::size_t pos = start; pos < text.size();) {
      next_scalar(text, pos);
      // Stops before the character that would pass 39 bytes: thirteen 3-byte characters fill a
      // word exactly, while 2-byte ones stop at nineteen, or 38 bytes. The second condition gives
      // each word at least one character, so the outer loop advances.
      if (pos - start > kWordBytes && end > start) break;
      end = pos;
    }
    words.push_back("=?utf-8?b?" + encode_base64(text.substr(start, end - start)) + "?=");
    start = end;
  }
  return words;
}

// Tokens that may stand on separate folded lines, in order. A word too long
// to fold (or text that is not printable ASCII) goes out as encoded words,
// which split anywhere.
std::vector<std::string> text_tokens(std::string_view value) {
  if (!is_printable_ascii(value)) return encoded_words(value);
  std::vector<std::string> tokens;
  std::size_t start = 0;
  // Runs of spaces yield empty tokens, and a trailing space yields a last empty one, hence the <=.
  // Joining with single spaces then restores the text: "a  b" gives "a", "", "b".
  while (start <= value.size()) {
    const std::size_t space = value.find(' ', start);
    tokens.emplace_back(value.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (tokens.back().size() > kLineLimit - 12) return encoded_words(value);
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  return tokens;
}

// Joins tokens with one space, folding before a token that would pass the limit.
void append_folded(std::string& out, std::size_t& line, const std::vector<std::string>& tokens, bool first_joined) {
  bool first = first_joined;
  for (const std::string& token : tokens) {
    if (!first) {
      // The fold's own leading space stands in for the joining space, so unfolding gives back the
      // same text. A line holding just that space is not folded again.
      if (line + 1 + token.size() > kLineLimit && line > 1) {
        out += "\r\n ";
        line = 1;
      } else {
        out += ' ';
        ++line;
      }
    }
    out += token;
    line += token.size();
    first = false;
  }
}

std::string quoted_name(std::string_view name) {
  // Atoms need no quotes; anything with specials is quoted.
  bool plain = !name.empty();
  // A dot is not in the accepted set, so J. Doe comes out as "J. Doe" in quotes, while Jane Doe
  // stays bare. The unsigned type matters, as isalnum is undefined for negative values.
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == ' ' || std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(c)) !=
                                             std::string_view::npos))
      plain = false;
  if (plain) return std::string(name);
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string percent_encoded(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_') out += static_cast<char>(c);
    else out += fmt::format("%{:02X}", c);
  }
  return out;
}

}  // namespace

std::string single_line(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A CRLF pair counts as one break and gives one space; two separate line feeds give two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += ' ';
      continue;
    }
    out += c;
  }
  return out;
}

std::string unstructured_header(std::string_view name, std::string_view value) {
  std::string out = fmt::format("{}:", name);
  std::size_t line = out.size();
  if (value.empty()) return out + " ";
  out += ' ';
  ++line;
  // The space after the colon is already written and counted, so the first token is appended
  // without another.
  append_folded(out, line, text_tokens(value), true);
  return out;
}

std::string mailbox_list_header(std::string_view name, const std::vector<MailboxAddress>& mailboxes) {
  std::string out = fmt::format("{}:", name);
  std::size_t line = out.size();
  bool first = true;
  for (const MailboxAddress& mailbox : mailboxes) {
    std::vector<std::string> tokens;
    if (!mailbox.name.empty())
      tokens = is_printable_ascii(mailbox.name) ? std::vector<std::string>{quoted_name(mailbox.name)}
                                                : encoded_words(mailbox.name);
    tokens.push_back("<" + mailbox.email + ">");
    // Without a display name the address stands alone, with no angle brackets.
    if (mailbox.name.empty()) tokens.back() = mailbox.email;
    if (!first) {
      out += ',';
      ++line;
    }
    append_folded(out, line, tokens, false);
    first = false;
  }
  return out;
}

std::string attachment_disposition_header(std::string_view file_name) {
  std::string out = "Content-Disposition: attachment;";
  if (is_printable_ascii(file_name)) {
    std::string escaped;
    for (char c : file_name) {
      if (c == '"' || c == '\\') escaped += '\\';
      escaped += c;
    }
    // The fixed start is 32 characters and 14 are reserved for the parameter's syntax, so a name
    // of up to 30 characters, escapes included, stays on this line.
    if (out.size() + escaped.size() + 14 <= kLineLimit) return out + fmt::format(" filename=\"{}\"", escaped);
    // Numbered quoted continuations, one per folded line. The name is cut
    // between its own characters, so an escape and what it escapes stay in
    // one piece.
    constexpr std::size_t kChunk = kLineLimit - 20;
    std::vector<std::string> pieces(1);
    for (char c : file_name) {
      const bool escape = c == '"' || c == '\\';
      // An escaped character counts as two, so a piece with 55 characters is closed before a quote
      // and the backslash opens the next piece.
      if (pieces.back().size() + (escape ? 2 : 1) > kChunk) pieces.emplace_back();
      if (escape) pieces.back() += '\\';
      pieces.back() += c;
    }
    for (std::size_t index = 0; index < pieces.size(); ++index)
      out += fmt::format("\r\n filename*{}=\"{}\"{}", index, pieces[index], index + 1 < pieces.size() ? ";" : "");
    return out;
  }
  // Extended form: utf-8'' and percent-encoded bytes, continued as needed.
  const std::string encoded = "utf-8''" + percent_encoded(file_name);
  std::size_t index = 0;
  for (std::size_t start = 0; start < encoded.size(); ++index) {
    const std::string prefix = fmt::format(" filename*{}*=", index);
    // One character is kept for the semicolon: the prefix for index 0 has 13 characters, which
    // leaves room for 62.
    const std::size_t room = kLineLimit - prefix.size() - 1;
    std::size_t end = std::min(start + room, encoded.size());
    // Keep each %XX whole.
    if (end < encoded.size()) {
      // If the cut falls after % or after its first hex digit, it moves back to just before the %,
      // and the whole triplet starts the next piece.
      if (encoded[end - 1] == '%') end -= 1;
      else if (end >= 2 && encoded[end - 2] == '%') end -= 2;
    }
    out += "\r\n" + prefix + encoded.substr(start, end - start) + (end < encoded.size() ? ";" : "");
    start = end;
  }
  return out;
}

}  // namespace tolvard
