/*
 * Finds a header by name and reads address lists, subjects and message ids out of raw values.
 * Addresses have their encoded words repaired, are parsed by GMime and flattened into one list of
 * mailboxes; subjects and ids do not pass through GMime's parser. A parser returns nullopt when it
 * finds no value to read.
 */
#include "mime/header_values.hpp"

#include <gmime/gmime.h>

#include "mime/encoded_words.hpp"
#include "mime/gmime_library.hpp"
#include "utf8_text.hpp"

namespace tolvard {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the storage behind s and must not outlive it.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<std::string> text_of(const char* s) {
  if (!s) return std::nullopt;
  return sanitize_utf8(s);
}

// Groups are flattened by recursion: members are added in order, the group's own name is dropped,
// and an empty group adds nothing.
void collect(InternetAddressList* list, AddressValue& value) {
  for (int i = 0, n = internet_address_list_length(list); i < n; ++i) {
    InternetAddress* address = internet_address_list_get_address(list, i);
    if (INTERNET_ADDRESS_IS_GROUP(address)) {
      collect(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(address)), value);
    } else if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
      Mailbox mailbox;
      mailbox.name = text_of(internet_address_get_name(address));
      mailbox.address = text_of(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
      value.mailboxes.push_back(std::move(mailbox));
    }
  }
}

}  // namespace

// The size test is needed because the comparison covers only name.size() bytes, so "To" would
// otherwise match "Topic". The returned pointer refers into message.headers.
const HeaderField* last_header(const ParsedMessage& message, std::string_view name) {
  for (auto it = message.headers.rbegin(); it != message.headers.rend(); ++it)
    if (g_ascii_strncasecmp(it->name.c_str(), name.data(), name.size()) == 0 && it->name.size() == name.size())
      return &*it;
  return nullptr;
}

std::optional<AddressValue> parse_address_value(std::string_view raw) {
  ensure_gmime_ready();
  const std::string repaired = repair_encoded_words(raw);
  InternetAddressList* list = internet_address_list_parse(nullptr, repaired.c_str());
  if (!list) return std::nullopt;
  AddressValue value;
  collect(list, value);
  // The mailboxes own their strings by now, so the list can be released.
  g_object_unref(list);
  return value;
}

std::optional<std::string> parse_subject_text(std::string_view raw) {
  const std::string text = decode_header_text(raw);
  // Trimming follows decoding, so a subject of just "=?utf-8?Q?_?=" counts as blank.
  const std::string_view t = trimmed(text);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::optional<std::string> parse_message_id(std::string_view raw) {
  std::optional<std::string> last;
  for (std::size_t pos = 0;;) {
    const std::size_t open = raw.find('<', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = raw.find('>', open + 1);
    // An unclosed '<' ends the search and keeps the last full pair: "<a@b> <c@d" gives "a@b".
    if (close == std::string_view::npos) break;
    last = std::string(trimmed(raw.substr(open + 1, close - open - 1)));
    pos = close + 1;
  }
  if (last) return sanitize_utf8(*last);
  const std::string_view t = trimmed(raw);
  if (t.empty()) return std::nullopt;
  return sanitize_utf8(t);
}

}  // namespace tolvard
