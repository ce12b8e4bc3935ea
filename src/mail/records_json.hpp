#pragma once
// JSON forms of the records: compact writers in declaration order, readers
// from text (with " at line {} column {}" on failure) or from a parsed value.
#include <string>
#include <string_view>

#include "json/json_text_reader.hpp"
#include "json/json_value.hpp"
#include "json/json_writer.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

void write_account_config(JsonWriter& w, const AccountConfig& c);
void account_config_to_json(std::string& out, const AccountConfig& c);
// Reads one record and leaves the rest of the text to the caller.
Result<AccountConfig> account_config_from_json(json::TextReader& text);
Result<AccountConfig> account_config_from_json(const JsonValue& value);

void write_mail_item(JsonWriter& w, const MailItem& m);
void mail_item_to_json(std::string& out, const MailItem& m);
// The whole text must be one MailItem, white space around it allowed.
Result<MailItem> mail_item_from_json_str(std::string_view text);

Result<OutMail> out_mail_from_json(const JsonValue& value);

// Plain values of command arguments, with the reader's texts
// ("invalid type: string \"x\", expected u32", ...). `usize` names the
// word-sized unsigned integer.
Result<std::string> string_from_value(const JsonValue& v);
Result<std::uint32_t> u32_from_value(const JsonValue& v);
Result<std::uint64_t> u64_from_value(const JsonValue& v);
Result<std::uint64_t> usize_from_value(const JsonValue& v);
Result<bool> bool_from_value(const JsonValue& v);
Result<std::optional<std::string>> optional_string_from_value(const JsonValue& v);

}  // namespace tolvard
