#include "imap/response_parser.hpp"

#include <charconv>

#include "imap/errors.hpp"
#include "imap/tokenizer.hpp"

namespace tolvard::imap {
namespace {

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::optional<std::uint32_t> parse_number(std::string_view s) {
  std::uint32_t n = 0;
  if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  return n;
}

std::optional<Status> parse_status(std::string_view atom) {
  std::string up = ascii_upper(atom);
  if (up == "OK") return Status::Ok;
  if (up == "NO") return Status::No;
  if (up == "BAD") return Status::Bad;
  if (up == "BYE") return Status::Bye;
  if (up == "PREAUTH") return Status::Preauth;
  return std::nullopt;
}

// Failure kinds, mapped to the client's texts at the top.
enum class Fault { Syntax, NotUtf8 };

template <class T>
using Parsed = std::expected<T, Fault>;

class Parser {
 public:
  Parser(std::string_view raw, const ParseLimits& limits) : tok_(raw), limits_(limits) {}

  Parsed<Response> parse() {
    auto first = atom();
    if (!first) return std::unexpected(first.error());
    if (*first == "*") return untagged();
    auto status_atom = atom();
    if (!status_atom) return std::unexpected(status_atom.error());
    auto status = parse_status(*status_atom);
    if (!status || *status == Status::Bye || *status == Status::Preauth) {
      return std::unexpected(Fault::Syntax);
    }
    return status_tail(*first, *status);
  }

 private:
  Parsed<Token> token() {
    auto t = tok_.next();
    if (!t) return std::unexpected(Fault::Syntax);
    return *t;
  }

  Parsed<std::string> atom() {
    auto t = token();
    if (!t) return std::unexpected(t.error());
    if (t->kind != TokenKind::Atom) return std::unexpected(Fault::Syntax);
    return std::move(t->text);
  }

  Parsed<Token> expect(TokenKind kind) {
    auto t = token();
    if (t && t->kind != kind) return std::unexpected(Fault::Syntax);
    return t;
  }

  // nstring / astring values: a string, a literal, NIL or (astring) an atom.
  Parsed<std::optional<std::string>> nstring() {
    auto t = token();
    if (!t) return std::unexpected(t.error());
    if (t->kind == TokenKind::String) return std::optional<std::string>(std::move(t->text));
    if (t->kind == TokenKind::Atom && ascii_upper(t->text) == "NIL") {
      return std::optional<std::string>();
    }
    return std::unexpected(Fault::Syntax);
  }

  Parsed<Response> status_tail(std::string tag, Status status) {
    StatusResponse r{std::move(tag), status, {}, {}};
    std::string_view rest = tok_.rest_of_line();
    if (!rest.empty() && rest[0] == '[') {
      std::size_t close = rest.find(']');
      if (close == std::string_view::npos) return std::unexpected(Fault::Syntax);
      r.code = rest.substr(1, close - 1);
      rest.remove_prefix(close + 1);
      if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    }
    r.text = rest;
    if (!is_valid_utf8(r.text) || !is_valid_utf8(r.code)) return std::unexpected(Fault::NotUtf8);
    return r;
  }

  Parsed<Response> untagged() {
    auto word = atom();
    if (!word) return std::unexpected(word.error());
    if (auto n = parse_number(*word)) {
      auto kind = atom();
      if (!kind) return std::unexpected(kind.error());
      std::string up = ascii_upper(*kind);
      if (up == "EXISTS") return CountResponse{CountResponse::Exists, *n};
      if (up == "RECENT") return CountResponse{CountResponse::Recent, *n};
      if (up == "EXPUNGE") return CountResponse{CountResponse::Expunge, *n};
      if (up == "FETCH") return fetch(*n);
      return OtherUntagged{up};
    }
    std::string up = ascii_upper(*word);
    if (auto status = parse_status(up)) return status_tail({}, *status);
    if (up == "CAPABILITY") return capability();
    if (up == "LIST" || up == "LSUB") return list();
    if (up == "SEARCH") return search();
    return OtherUntagged{up};
  }

  Parsed<Response> capability() {
    CapabilityResponse r;
    for (;;) {
      auto t = token();
      if (!t) return std::unexpected(t.error());
      if (t->kind == TokenKind::End) return r;
      if (t->kind != TokenKind::Atom) return std::unexpected(Fault::Syntax);
      if (!is_valid_utf8(t->text)) return std::unexpected(Fault::NotUtf8);
      r.names.push_back(std::move(t->text));
    }
  }

  Parsed<Response> search() {
    SearchResponse r;
    for (;;) {
      auto t = token();
      if (!t) return std::unexpected(t.error());
      if (t->kind == TokenKind::End) return r;
      if (t->kind == TokenKind::LParen) {  // (MODSEQ n) of CONDSTORE
        if (auto s = skip_list(1); !s) return std::unexpected(s.error());
        continue;
      }
      auto n = t->kind == TokenKind::Atom ? parse_number(t->text) : std::nullopt;
      if (!n) return std::unexpected(Fault::Syntax);
      r.numbers.push_back(*n);
    }
  }

  Parsed<Response> list() {
    ListResponse r;
    if (auto p = expect(TokenKind::LParen); !p) return std::unexpected(p.error());
    for (;;) {
      auto t = token();
      if (!t) return std::unexpected(t.error());
      if (t->kind == TokenKind::RParen) break;
      if (t->kind != TokenKind::Atom) return std::unexpected(Fault::Syntax);
      r.attributes.push_back(std::move(t->text));
    }
    auto delimiter = nstring();
    if (!delimiter) return std::unexpected(delimiter.error());
    r.delimiter = std::move(*delimiter);
    auto name = token();
    if (!name) return std::unexpected(name.error());
    if (name->kind != TokenKind::Atom && name->kind != TokenKind::String) {
      return std::unexpected(Fault::Syntax);
    }
    if (!is_valid_utf8(name->text)) return std::unexpected(Fault::NotUtf8);
    r.name = std::move(name->text);
    return r;  // extended LIST data after the name is not used
  }

  Parsed<Response> fetch(std::uint32_t sequence) {
    FetchResponse r;
    r.sequence = sequence;
    if (auto p = expect(TokenKind::LParen); !p) return std::unexpected(p.error());
    for (;;) {
      auto t = token();
      if (!t) return std::unexpected(t.error());
      if (t->kind == TokenKind::RParen) return r;
      if (t->kind != TokenKind::Atom) return std::unexpected(Fault::Syntax);
      std::string name = ascii_upper(t->text);
      Parsed<void> item;
      if (name == "UID") {
        item = uid(r);
      } else if (name == "FLAGS") {
        item = flags(r);
      } else if (name.starts_with("BODY[")) {
        item = body(r, t->text);
      } else if (name == "RFC822" || name == "RFC822.HEADER" || name == "RFC822.TEXT") {
        item = rfc822(r, name);
      } else {
        item = skip_value(1);  // ENVELOPE, BODYSTRUCTURE, INTERNALDATE, BINARY[...], ...
      }
      if (!item) return std::unexpected(item.error());
    }
  }

  Parsed<void> uid(FetchResponse& r) {
    auto value = atom();
    if (!value) return std::unexpected(value.error());
    auto n = parse_number(*value);
    if (!n) return std::unexpected(Fault::Syntax);
    r.uid = *n;
    return {};
  }

  Parsed<void> flags(FetchResponse& r) {
    if (auto p = expect(TokenKind::LParen); !p) return std::unexpected(p.error());
    std::vector<std::string> list;
    for (;;) {
      auto t = token();
      if (!t) return std::unexpected(t.error());
      if (t->kind == TokenKind::RParen) break;
      if (t->kind != TokenKind::Atom) return std::unexpected(Fault::Syntax);
      list.push_back(std::move(t->text));
    }
    r.flags = std::move(list);
    return {};
  }

  // name is e.g. BODY[], BODY[1.2], BODY[HEADER.FIELDS (FROM)]<0>.
  Parsed<void> body(FetchResponse& r, std::string_view name) {
    std::size_t open = name.find('[');
    std::size_t close = name.rfind(']');
    if (close == std::string_view::npos || close < open) return std::unexpected(Fault::Syntax);
    BodySection b;
    b.section = name.substr(open + 1, close - open - 1);
    b.partial = close + 1 < name.size();
    auto data = nstring();
    if (!data) return std::unexpected(data.error());
    b.data = std::move(*data);
    r.bodies.push_back(std::move(b));
    return {};
  }

  Parsed<void> rfc822(FetchResponse& r, std::string_view name) {
    BodySection b;
    b.rfc822 = true;
    if (name.size() > 7) b.section = name.substr(7);
    auto data = nstring();
    if (!data) return std::unexpected(data.error());
    b.data = std::move(*data);
    r.bodies.push_back(std::move(b));
    return {};
  }

  Parsed<void> skip_value(std::size_t depth) {
    auto t = token();
    if (!t) return std::unexpected(t.error());
    if (t->kind == TokenKind::Atom || t->kind == TokenKind::String) return {};
    if (t->kind == TokenKind::LParen) return skip_list(depth);
    return std::unexpected(Fault::Syntax);
  }

  // After an opening parenthesis: skips to its closing one.
  Parsed<void> skip_list(std::size_t depth) {
    if (depth > limits_.max_depth) return std::unexpected(Fault::Syntax);
    for (;;) {
      auto peeked = tok_.peek();
      if (!peeked) return std::unexpected(Fault::Syntax);
      if (peeked->kind == TokenKind::RParen) {
        tok_.next();
        return {};
      }
      if (auto v = skip_value(depth + 1); !v) return v;
    }
  }

  Tokenizer tok_;
  const ParseLimits& limits_;
};

}  // namespace

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (s.size() - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = cp << 6 | (cc & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

Result<Response> parse_response(std::string_view raw, const ParseLimits& limits) {
  if (!raw.empty() && raw[0] == '+') {
    std::string_view text = raw.substr(1);
    if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return Continuation{std::string(text)};
  }
  auto r = Parser(raw, limits).parse();
  if (r) return std::move(*r);
  return fail(r.error() == Fault::NotUtf8 ? kNotUtf8 : kParseError);
}

}  // namespace tolvard::imap
