#pragma once
// The arguments of one command request and the reader every command uses.
// Keys are read one by one; the first that fails ends the command with
// "invalid args `{key}` for command `{command}`: {description}".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

// What a request carries: one parsed JSON value, or raw bytes that no key
// can be read from.
struct CommandArgs {
  JsonValue value = JsonValue::object();
  bool bytes_payload = false;

  CommandArgs() = default;
  CommandArgs(JsonValue v) : value(std::move(v)) {}  // implicit: a request's usual form
  static CommandArgs bytes() {
    CommandArgs a;
    a.bytes_payload = true;
    return a;
  }
};

class ArgReader {
 public:
  ArgReader(std::string_view command, const CommandArgs& args) : command_(command), args_(args) {}

  Result<std::string> text(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::uint32_t> u32(std::string_view key) const;
  // A word-sized index (its texts name "usize").
  Result<std::uint64_t> index(std::string_view key) const;
  // Absent and null both read as none.
  Result<std::optional<std::string>> optional_text(std::string_view key) const;
  Result<std::optional<std::uint32_t>> optional_u32(std::string_view key) const;
  Result<AccountConfig> account_config(std::string_view key) const;
  Result<OutMail> out_mail(std::string_view key) const;

 private:
  template <class T, class Read>
  Result<T> required(std::string_view key, Read read) const;
  template <class T, class Read>
  Result<std::optional<T>> optional(std::string_view key, Read read) const;
  std::string invalid(std::string_view key, std::string_view description) const;

  std::string_view command_;
  const CommandArgs& args_;
};

}  // namespace tolvard
