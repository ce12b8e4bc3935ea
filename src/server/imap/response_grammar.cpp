#include "imap/response_grammar.hpp"

#include <charconv>
#include <cstdint>

#include "imap/tokenizer.hpp"
#include "utf8_text.hpp"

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

// Recursive descent over the tokens. Every step returns nothing (or false)
// on failure and leaves the reason in fault_.
class Parser {
 public:
  Parser(std::string_view raw, std::vector<std::string>* literals, const ParseLimits& limits)
      : tok_(raw, literals), limits_(limits) {}

  std::optional<Response> parse() {
    auto first = atom();
    if (!first) return std::nullopt;
    if (*first == "*") return untagged();
    auto status_atom = atom();
    if (!status_atom) return std::nullopt;
    auto status = parse_status(*status_atom);
    if (!status || *status == Status::Bye || *status == Status::Preauth) return syntax();
    return status_tail(std::move(*first), *status);
  }

  ParseFault fault() const { return fault_; }

 private:
  std::nullopt_t syntax() {
    fault_ = ParseFault::Syntax;
    return std::nullopt;
  }
  std::nullopt_t not_utf8() {
    fault_ = ParseFault::NotUtf8;
    return std::nullopt;
  }

  std::optional<Token> token() {
    auto t = tok_.next();
    if (!t) return syntax();
    return t;
  }

  std::optional<std::string> atom() {
    auto t = token();
    if (!t || t->kind != TokenKind::Atom) return syntax();
    return std::move(t->text);
  }

  bool expect(TokenKind kind) {
    auto t = token();
    if (t && t->kind == kind) return true;
    syntax();
    return false;
  }

  // nstring: a string, a literal or NIL (none).
  std::optional<std::optional<std::string>> nstring() {
    auto t = token();
    if (!t) return std::nullopt;
    if (t->kind == TokenKind::String) return std::optional<std::string>(std::move(t->text));
    if (t->kind == TokenKind::Atom && ascii_upper(t->text) == "NIL") {
      return std::optional<std::string>();
    }
    return syntax();
  }

  std::optional<Response> status_tail(std::string tag, Status status) {
    StatusResponse r{std::move(tag), status, {}, {}};
    std::string_view rest = tok_.rest_of_line();
    if (!rest.empty() && rest[0] == '[') {
      std::size_t close = rest.find(']');
      if (close == std::string_view::npos) return syntax();
      r.code = rest.substr(1, close - 1);
      rest.remove_prefix(close + 1);
      if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    }
    r.text = rest;
    if (!is_valid_utf8(r.text) || !is_valid_utf8(r.code)) return not_utf8();
    return r;
  }

  std::optional<Response> untagged() {
    auto word = atom();
    if (!word) return std::nullopt;
    if (auto n = parse_number(*word)) {
      auto kind = atom();
      if (!kind) return std::nullopt;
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
    if (up == "NAMESPACE") return name_space();
    return OtherUntagged{up};
  }

  std::optional<Response> capability() {
    CapabilityResponse r;
    for (;;) {
      auto t = token();
      if (!t) return std::nullopt;
      if (t->kind == TokenKind::End) return r;
      if (t->kind != TokenKind::Atom) return syntax();
      if (!is_valid_utf8(t->text)) return not_utf8();
      r.names.push_back(std::move(t->text));
    }
  }

  std::optional<Response> search() {
    SearchResponse r;
    for (;;) {
      auto t = token();
      if (!t) return std::nullopt;
      if (t->kind == TokenKind::End) return r;
      if (t->kind == TokenKind::LParen) {  // (MODSEQ n) of CONDSTORE
        if (!skip_list(1)) return std::nullopt;
        continue;
      }
      auto n = t->kind == TokenKind::Atom ? parse_number(t->text) : std::nullopt;
      if (!n) return syntax();
      r.numbers.push_back(*n);
    }
  }

  // Namespace = NIL / "(" 1*( "(" string SP (quoted / NIL) *(extension) ")" ) ")"
  std::optional<Response> name_space() {
    NamespaceResponse r;
    auto t = token();
    if (!t) return std::nullopt;
    if (t->kind == TokenKind::Atom && ascii_upper(t->text) == "NIL") return r;
    if (t->kind != TokenKind::LParen) return syntax();
    for (;;) {
      auto open = token();
      if (!open) return std::nullopt;
      if (open->kind == TokenKind::RParen) return r;  // the other two namespaces are not used
      if (open->kind != TokenKind::LParen) return syntax();
      auto prefix = token();
      if (!prefix) return std::nullopt;
      if (prefix->kind != TokenKind::String) return syntax();
      auto delimiter = nstring();
      if (!delimiter) return std::nullopt;
      if (!is_valid_utf8(prefix->text)) return not_utf8();
      r.personal.push_back({std::move(prefix->text), std::move(*delimiter)});
      if (!skip_list(1)) return std::nullopt;  // extensions, then the closing parenthesis
    }
  }

  std::optional<Response> list() {
    ListResponse r;
    if (!expect(TokenKind::LParen)) return std::nullopt;
    for (;;) {
      auto t = token();
      if (!t) return std::nullopt;
      if (t->kind == TokenKind::RParen) break;
      if (t->kind != TokenKind::Atom) return syntax();
      r.attributes.push_back(std::move(t->text));
    }
    auto delimiter = nstring();
    if (!delimiter) return std::nullopt;
    r.delimiter = std::move(*delimiter);
    auto name = token();
    if (!name) return std::nullopt;
    if (name->kind != TokenKind::Atom && name->kind != TokenKind::String) return syntax();
    if (!is_valid_utf8(name->text)) return not_utf8();
    r.name = std::move(name->text);
    return r;  // extended LIST data after the name is not used
  }

  std::optional<Response> fetch(std::uint32_t sequence) {
    FetchResponse r;
    r.sequence = sequence;
    if (!expect(TokenKind::LParen)) return std::nullopt;
    for (;;) {
      auto t = token();
      if (!t) return std::nullopt;
      if (t->kind == TokenKind::RParen) return r;
      if (t->kind != TokenKind::Atom) return syntax();
      std::string name = ascii_upper(t->text);
      bool ok;
      if (name == "UID") {
        ok = uid(r);
      } else if (name == "FLAGS") {
        ok = flags(r);
      } else if (name.starts_with("BODY[")) {
        ok = body(r, t->text);
      } else if (name == "RFC822" || name == "RFC822.HEADER" || name == "RFC822.TEXT") {
        ok = rfc822(r, name);
      } else {
        ok = skip_value(1);  // ENVELOPE, BODYSTRUCTURE, INTERNALDATE, BINARY[...], ...
      }
      if (!ok) return std::nullopt;
    }
  }

  bool uid(FetchResponse& r) {
    auto value = atom();
    auto n = value ? parse_number(*value) : std::nullopt;
    if (!n) return syntax(), false;
    r.uid = *n;
    return true;
  }

  bool flags(FetchResponse& r) {
    if (!expect(TokenKind::LParen)) return false;
    std::vector<std::string> list;
    for (;;) {
      auto t = token();
      if (!t) return false;
      if (t->kind == TokenKind::RParen) break;
      if (t->kind != TokenKind::Atom) return syntax(), false;
      list.push_back(std::move(t->text));
    }
    r.flags = std::move(list);
    return true;
  }

  // name is e.g. BODY[], BODY[1.2], BODY[HEADER.FIELDS (FROM)]<0>.
  bool body(FetchResponse& r, std::string_view name) {
    std::size_t open = name.find('[');
    std::size_t close = name.rfind(']');
    if (close == std::string_view::npos || close < open) return syntax(), false;
    BodySection b;
    b.section = name.substr(open + 1, close - open - 1);
    b.partial = close + 1 < name.size();
    auto data = nstring();
    if (!data) return false;
    b.data = std::move(*data);
    r.bodies.push_back(std::move(b));
    return true;
  }

  bool rfc822(FetchResponse& r, std::string_view name) {
    BodySection b;
    b.rfc822 = true;
    if (name.size() > 7) b.section = name.substr(7);
    auto data = nstring();
    if (!data) return false;
    b.data = std::move(*data);
    r.bodies.push_back(std::move(b));
    return true;
  }

  bool skip_value(std::size_t depth) {
    auto t = token();
    if (!t) return false;
    if (t->kind == TokenKind::Atom || t->kind == TokenKind::String) return true;
    if (t->kind == TokenKind::LParen) return skip_list(depth);
    return syntax(), false;
  }

  // After an opening parenthesis: skips to its closing one.
  bool skip_list(std::size_t depth) {
    if (depth > limits_.max_depth) return syntax(), false;
    for (;;) {
      const auto& peeked = tok_.peek();
      if (!peeked) return syntax(), false;
      if (peeked->kind == TokenKind::RParen) {
        tok_.next();
        return true;
      }
      if (!skip_value(depth + 1)) return false;
    }
  }

  Tokenizer tok_;
  const ParseLimits& limits_;
  ParseFault fault_ = ParseFault::Syntax;
};

}  // namespace

namespace {

std::optional<Response> parse_lines(std::string_view raw, std::vector<std::string>* literals,
                                    const ParseLimits& limits, ParseFault& fault) {
  if (!raw.empty() && raw[0] == '+') {
    std::string_view text = raw.substr(1);
    if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return Continuation{std::string(text)};
  }
  Parser parser(raw, literals, limits);
  auto r = parser.parse();
  if (!r) fault = parser.fault();
  return r;
}

}  // namespace

std::optional<Response> parse_response_bytes(std::string_view raw, const ParseLimits& limits,
                                             ParseFault& fault) {
  return parse_lines(raw, nullptr, limits, fault);
}

std::optional<Response> parse_response_bytes(std::string_view lines, std::vector<std::string>& literals,
                                             const ParseLimits& limits, ParseFault& fault) {
  return parse_lines(lines, &literals, limits, fault);
}

}  // namespace tolvard::imap
