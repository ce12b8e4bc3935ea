#pragma once
// Splits one complete IMAP response (its lines with their literals, exactly
// as received) into atoms, strings, parentheses and the end of the line.
// Every read is bounds-checked: hostile input only ever yields an error.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvard::imap {

enum class TokenKind {
  Atom,     // also numbers, NIL, flags (\Seen) and BODY[...]<n> data items
  String,   // quoted string (unescaped) or literal
  LParen,
  RParen,
  End,      // the final CR LF, or the end of the input
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // Atom and String only
  bool quoted_or_literal() const { return kind == TokenKind::String; }
};

class Tokenizer {
 public:
  // With `literals`, a literal's bytes are not inline after its "{n}" CR LF
  // but the next entry of the list, which the token takes over.
  explicit Tokenizer(std::string_view raw, std::vector<std::string>* literals = nullptr)
      : raw_(raw), literals_(literals) {}

  // The next token after any spaces; nullopt on malformed input.
  std::optional<Token> next();
  // The next token without consuming it.
  const std::optional<Token>& peek();
  // The raw text up to the line end, after one leading space (status texts).
  std::string_view rest_of_line();
  // True when the next byte (no spaces skipped) is c.
  bool next_byte_is(char c) const { return pos_ < raw_.size() && raw_[pos_] == c; }

 private:
  void skip_spaces();
  std::optional<Token> read_quoted();
  std::optional<Token> read_literal();
  std::optional<Token> read_atom();

  std::string_view raw_;
  std::vector<std::string>* literals_;
  std::size_t pos_ = 0;
  std::size_t next_literal_ = 0;
  std::optional<Token> peeked_;
  std::size_t peek_start_ = 0;
  std::size_t peek_literal_ = 0;
};

}  // namespace tolvard::imap
