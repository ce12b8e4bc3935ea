/*
 * Walks a cursor through the response text and cuts off one token per call, picking the reader by
 * the first byte after any spaces. peek() parks the token that next() later hands out, and
 * rest_of_line() can step back over it. Literal bytes come from the text itself or from a separate
 * list with its own cursor. Malformed input gives nullopt, whereas running out of input gives an
 * End token.
 */
#include "imap/tokenizer.hpp"

#include <charconv>

namespace tolvard::imap {
namespace {

// Takes an unsigned char so that bytes from 0x80 up count as atom characters; as negative values
// they would end the atom. Backslash passes too, which keeps \Seen in one piece.
bool is_atom_char(unsigned char c) {
  return c > 0x20 && c != 0x7f && c != '(' && c != ')' && c != '{' && c != '"';
}

}  // namespace

void Tokenizer::skip_spaces() {
  while (pos_ < raw_.size() && raw_[pos_] == ' ') ++pos_;
}

const std::optional<Token>& Tokenizer::peek() {
  if (!peeked_) {
    // Both cursors are saved before next() moves them, so rest_of_line() can return to the raw
    // text, spaces included.
    peek_start_ = pos_;
    peek_literal_ = next_literal_;
    peeked_ = next();
  }
  return peeked_;
}

std::optional<Token> Tokenizer::next() {
  if (peeked_) {
    auto t = std::move(peeked_);
    // Moving from an optional leaves it engaged; without the reset the emptied token would be
    // handed out again.
    peeked_.reset();
    return t;
  }
  skip_spaces();
  if (pos_ >= raw_.size()) return Token{TokenKind::End, {}};
  char c = raw_[pos_];
  switch (c) {
    case '\r':
      if (pos_ + 1 < raw_.size() && raw_[pos_ + 1] == '\n') {
        pos_ += 2;
        return Token{TokenKind::End, {}};
      }
      return std::nullopt;
    case '\n':
      ++pos_;
      return Token{TokenKind::End, {}};
    case '(':
      ++pos_;
      return Token{TokenKind::LParen, {}};
    case ')':
      ++pos_;
      return Token{TokenKind::RParen, {}};
    case '"':
      return read_quoted();
    case '{':
      return read_literal();
    default:
      return read_atom();
  }
}

std::optional<Token> Tokenizer::read_quoted() {
  Token t{TokenKind::String, {}};
  ++pos_;  // opening quote
  while (pos_ < raw_.size()) {
    char c = raw_[pos_++];
    if (c == '"') return t;
    if (c == '\r' || c == '\n') return std::nullopt;
    if (c == '\\') {
      if (pos_ >= raw_.size()) return std::nullopt;
      c = raw_[pos_++];
      if (c == '\r' || c == '\n') return std::nullopt;
    }
    t.text += c;
  }
  return std::nullopt;
}

// For "{5}" CR LF "hello" with pos_ at 0, close is 2, data ends up at 5 and pos_ moves to 10.
std::optional<Token> Tokenizer::read_literal() {
  std::size_t close = raw_.find('}', pos_);
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t digits_end = close;
  if (digits_end > pos_ + 1 && raw_[digits_end - 1] == '+') --digits_end;  // LITERAL+
  std::size_t size = 0;
  const char* first = raw_.data() + pos_ + 1;
  const char* last = raw_.data() + digits_end;
  // Catches "{}" and "{+}", which leave no digits once the plus is dropped.
  if (first == last) return std::nullopt;
  auto [ptr, ec] = std::from_chars(first, last, size);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  std::size_t data = close + 1;
  if (data < raw_.size() && raw_[data] == '\r') ++data;
  if (data >= raw_.size() || raw_[data] != '\n') return std::nullopt;
  ++data;
  if (literals_) {
    if (next_literal_ >= literals_->size() || (*literals_)[next_literal_].size() != size) return std::nullopt;
    pos_ = data;
    return Token{TokenKind::String, std::move((*literals_)[next_literal_++])};
  }
  // Written as a subtraction because data + size could wrap for a huge announced size; data is at
  // most raw_.size() here.
  if (size > raw_.size() - data) return std::nullopt;
  pos_ = data + size;
  return Token{TokenKind::String, std::string(raw_.substr(data, size))};
}

std::optional<Token> Tokenizer::read_atom() {
  std::size_t start = pos_;
  while (pos_ < raw_.size()) {
    unsigned char c = static_cast<unsigned char>(raw_[pos_]);
    if (c == '[') {
      // A section such as BODY[HEADER.FIELDS (FROM TO)] belongs to its atom,
      // spaces and parentheses included. Without a closing bracket on the
      // line, '[' is an ordinary atom character: Dovecot lists a mailbox
      // named a[b unquoted.
      std::size_t close = raw_.find(']', pos_);
      std::size_t eol = raw_.find_first_of("\r\n", pos_);
      if (close != std::string_view::npos && (eol == std::string_view::npos || close < eol)) {
        pos_ = close + 1;
        continue;
      }
    }
    if (!is_atom_char(c)) break;
    ++pos_;
  }
  // A byte no reader accepts, such as a tab, is malformed; an empty atom would leave pos_ in place
  // and repeat for ever.
  if (pos_ == start) return std::nullopt;
  return Token{TokenKind::Atom, std::string(raw_.substr(start, pos_ - start))};
}

std::string_view Tokenizer::rest_of_line() {
  if (peeked_) {
    pos_ = peek_start_;
    next_literal_ = peek_literal_;
    peeked_.reset();
  }
  // Just one space is dropped, so further ones stay part of the text. The cursor then stops at the
  // line end, and the following next() yields End.
  if (pos_ < raw_.size() && raw_[pos_] == ' ') ++pos_;
  std::size_t eol = raw_.find_first_of("\r\n", pos_);
  if (eol == std::string_view::npos) eol = raw_.size();
  std::string_view text = raw_.substr(pos_, eol - pos_);
  pos_ = eol;
  return text;
}

}  // namespace tolvard::imap
