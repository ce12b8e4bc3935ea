/*
 * Reads typed command arguments out of a parsed JSON object. The public getters pick a converter
 * and pass it to required() or optional(), which find the key and wrap any failure in one message
 * format naming the key and the command. Nothing is cached or consumed, so getters may run in any
 * order.
 */
#include "command_args.hpp"

#include <fmt/format.h>

#include "records_json.hpp"

namespace tolvard {

std::string ArgReader::invalid(std::string_view key, std::string_view description) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, description);
}

// `read` converts the found value. A JSON null counts as present here and is left to `read` to
// judge.
template <class T, class Read>
Result<T> ArgReader::required(std::string_view key, Read read) const {
  if (args_.bytes_payload) {
    return fail(invalid(key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                         command_, key)));
  }
  const JsonValue& v = args_.value;
  auto found = v.is_object() ? v.find(key) : v.end();
  if (!v.is_object() || found == v.end()) {
    // For key "id" of remove_account the full text is "invalid args `id` for command
    // `remove_account`: command remove_account missing required key id".
    return fail(invalid(key, fmt::format("command {} missing required key {}", command_, key)));
  }
  Result<T> out = read(*found);
  if (!out) return fail(invalid(key, out.error()));
  return out;
}

template <class T, class Read>
Result<std::optional<T>> ArgReader::optional(std::string_view key, Read read) const {
  // Called just for its bytes-payload error: required() returns before it would run the lambda,
  // which exists to satisfy the signature.
  if (args_.bytes_payload) return required<std::optional<T>>(key, [](const JsonValue&) -> Result<std::optional<T>> {
      return std::nullopt;
    });
  const JsonValue& v = args_.value;
  auto found = v.is_object() ? v.find(key) : v.end();
  // A missing key, a null and arguments that are no object all give an empty optional; a present
  // value of the wrong kind still fails below.
  if (!v.is_object() || found == v.end() || found->is_null()) return std::optional<T>();
  Result<T> out = read(*found);
  if (!out) return fail(invalid(key, out.error()));
  return std::optional<T>(std::move(*out));
}

Result<std::string> ArgReader::text(std::string_view key) const {
  return required<std::string>(key, string_from_value);
}
Result<bool> ArgReader::boolean(std::string_view key) const { return required<bool>(key, bool_from_value); }
Result<std::uint32_t> ArgReader::u32(std::string_view key) const {
  return required<std::uint32_t>(key, u32_from_value);
}
Result<std::uint64_t> ArgReader::index(std::string_view key) const {
  return required<std::uint64_t>(key, usize_from_value);
}
Result<std::optional<std::string>> ArgReader::optional_text(std::string_view key) const {
  return optional<std::string>(key, string_from_value);
}
Result<std::optional<std::uint32_t>> ArgReader::optional_u32(std::string_view key) const {
  return optional<std::uint32_t>(key, u32_from_value);
}
Result<AccountConfig> ArgReader::account_config(std::string_view key) const {
  return required<AccountConfig>(key, [](const JsonValue& v) { return account_config_from_json(v); });
}
Result<OutMail> ArgReader::out_mail(std::string_view key) const {
  return required<OutMail>(key, out_mail_from_json);
}

}  // namespace tolvard
