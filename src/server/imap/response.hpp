#pragma once
// Typed IMAP responses, as the response parser makes them from raw bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tolvard::imap {

enum class Status { Ok, No, Bad, Bye, Preauth };

// A tagged completion (tag set) or an untagged status line (tag empty).
struct StatusResponse {
  std::string tag;
  Status status = Status::Ok;
  std::string code;  // inside the brackets, e.g. "CAPABILITY IMAP4rev1 IDLE"
  std::string text;  // after the code
};

struct Continuation {
  std::string text;
};

// One message-text data item of a FETCH: BODY[section]<origin> or
// RFC822, RFC822.HEADER, RFC822.TEXT.
struct BodySection {
  bool rfc822 = false;   // an RFC822* item; then `section` holds "", "HEADER" or "TEXT"
  std::string section;   // inside the brackets; empty for BODY[]
  bool partial = false;  // BODY[...]<origin>
  std::optional<std::string> data;  // NIL gives none

  bool is_whole_message() const { return section.empty() && !partial; }
};

struct FetchResponse {
  std::uint32_t sequence = 0;
  std::optional<std::uint32_t> uid;
  std::optional<std::vector<std::string>> flags;
  std::vector<BodySection> bodies;  // in the order the server sent them

  // The first BODY[] or RFC822 item that carries data.
  const std::string* whole_message() const {
    for (const auto& b : bodies) {
      if (b.is_whole_message() && b.data) return &*b.data;
    }
    return nullptr;
  }
};

struct ListResponse {
  std::vector<std::string> attributes;
  std::optional<std::string> delimiter;
  std::string name;
};

struct CapabilityResponse {
  std::vector<std::string> names;
};

struct SearchResponse {
  std::vector<std::uint32_t> numbers;
};

struct CountResponse {
  enum Kind { Exists, Recent, Expunge } kind = Exists;
  std::uint32_t number = 0;
};

// The personal namespaces of a NAMESPACE reply (RFC 2342), e.g. prefix
// "INBOX." with delimiter "."; the other users' and shared ones are not used.
struct NamespaceResponse {
  struct Namespace {
    std::string prefix;
    std::optional<std::string> delimiter;
  };
  std::vector<Namespace> personal;
};

// Anything else that is well-formed (FLAGS, ID, STATUS, ENABLED, ...).
struct OtherUntagged {
  std::string keyword;
};

using Response = std::variant<StatusResponse, Continuation, FetchResponse, ListResponse,
                              CapabilityResponse, SearchResponse, CountResponse, NamespaceResponse,
                              OtherUntagged>;

}  // namespace tolvard::imap
