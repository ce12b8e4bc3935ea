/*
 * Maps the mail records to JSON and back. Reading is driven by tables with one row per member;
 * they are templates on the source type, so JSON text and an already parsed value can go through
 * the same rows. Writing is spelled out by hand in the order of the rows. A new member therefore
 * has to be added to the record, its table, the table's count and element text, and the writer
 * where there is one.
 */
#include "records_json.hpp"

#include <cstdint>
#include <limits>

#include "json/json_value_source.hpp"
#include "json/struct_reader.hpp"

namespace tolvard {

using json::assign;
using json::Field;
using json::RecordShape;
using json::read_bool;
using json::read_optional;
using json::read_record;
using json::read_sequence;
using json::read_string;
using json::read_unsigned;

namespace {

constexpr std::uint64_t u16_max = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

// Reads at full width first and narrows afterwards, so an oversized number meets the u16_max limit
// instead of wrapping: cast directly, 65536 would become 0.
template <class Src>
Result<std::uint16_t> read_u16(Src& s) {
  auto v = read_unsigned(s, u16_max, "u16");
  if (!v) return fail(v.error());
  return static_cast<std::uint16_t>(*v);
}

template <class Src>
Result<std::uint32_t> read_u32(Src& s) {
  auto v = read_unsigned(s, u32_max, "u32");
  if (!v) return fail(v.error());
  return static_cast<std::uint32_t>(*v);
}

// Hands only a present value to read_string, so an empty text can stay distinct from none.
template <class Src>
Result<std::optional<std::string>> read_optional_string(Src& s) {
  return read_optional(s, [](Src& src) { return read_string(src); });
}

// Field tables: name, may be absent from an object, has a default in the
// array form, reader.
template <class Src>
const RecordShape<AccountConfig, Src, 8> account_shape{
    "struct AccountConfig",
    "struct AccountConfig with 8 elements",
    {{
        {"id", false, false, [](Src& s, AccountConfig& r) { return assign(read_string(s), r.id); }},
        {"name", false, false, [](Src& s, AccountConfig& r) { return assign(read_string(s), r.name); }},
        {"address", false, false, [](Src& s, AccountConfig& r) { return assign(read_string(s), r.address); }},
        {"imap_host", false, false, [](Src& s, AccountConfig& r) { return assign(read_string(s), r.imap_host); }},
        {"imap_port", false, false, [](Src& s, AccountConfig& r) { return assign(read_u16(s), r.imap_port); }},
        {"smtp_host", false, false, [](Src& s, AccountConfig& r) { return assign(read_string(s), r.smtp_host); }},
        {"smtp_port", false, false, [](Src& s, AccountConfig& r) { return assign(read_u16(s), r.smtp_port); }},
        {"save_sent_copy", true, true,
         [](Src& s, AccountConfig& r) { return assign(read_bool(s), r.save_sent_copy); }},
    }}};

// Both members are required in either form. The size may use the full range of the record's 64-bit
// field, so it needs no narrowing helper like read_u32.
template <class Src>
const RecordShape<AttachmentItem, Src, 2> attachment_item_shape{
    "struct AttachmentItem",
    "struct AttachmentItem with 2 elements",
    {{
        {"name", false, false, [](Src& s, AttachmentItem& r) { return assign(read_string(s), r.name); }},
        {"size", false, false,
         [](Src& s, AttachmentItem& r) { return assign(read_unsigned(s, u64_max, "u64"), r.size); }},
    }}};

template <class Src>
Result<std::vector<AttachmentItem>> read_attachment_items(Src& s) {
  return read_sequence(s, [](Src& src) { return read_record(src, attachment_item_shape<Src>); });
}

// account can be missing from an object and has a default in the array form. html can be missing
// from an object too, but has no array default, so an array has to hold an element in its place.
// The other members are required, including attachments, where a message without any carries an
// empty list.
template <class Src>
const RecordShape<MailItem, Src, 16> mail_item_shape{
    "struct MailItem",
    "struct MailItem with 16 elements",
    {{
        {"account", true, true, [](Src& s, MailItem& r) { return assign(read_string(s), r.account); }},
        {"uid", false, false, [](Src& s, MailItem& r) { return assign(read_u32(s), r.uid); }},
        {"folder", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.folder); }},
        {"message_id", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.message_id); }},
        {"from_name", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.from_name); }},
        {"from_address", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.from_address); }},
        {"to", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.to); }},
        {"cc", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.cc); }},
        {"subject", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.subject); }},
        {"preview", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.preview); }},
        {"body", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.body); }},
        {"html", true, false, [](Src& s, MailItem& r) { return assign(read_optional_string(s), r.html); }},
        {"date", false, false, [](Src& s, MailItem& r) { return assign(read_string(s), r.date); }},
        {"unread", false, false, [](Src& s, MailItem& r) { return assign(read_bool(s), r.unread); }},
        {"starred", false, false, [](Src& s, MailItem& r) { return assign(read_bool(s), r.starred); }},
        {"attachments", false, false,
         [](Src& s, MailItem& r) { return assign(read_attachment_items(s), r.attachments); }},
    }}};

// data is taken as plain text; the base64 in it is not checked at this stage, so a bad encoding
// can surface only later, when it is decoded.
template <class Src>
const RecordShape<OutAttachment, Src, 2> out_attachment_shape{
    "struct OutAttachment",
    "struct OutAttachment with 2 elements",
    {{
        {"name", false, false, [](Src& s, OutAttachment& r) { return assign(read_string(s), r.name); }},
        {"data", false, false, [](Src& s, OutAttachment& r) { return assign(read_string(s), r.data); }},
    }}};

// Neither row allows absence: a forward may be left out of a mail as a whole, but once given it
// needs both folder and uid.
template <class Src>
const RecordShape<ForwardRef, Src, 2> forward_ref_shape{
    "struct ForwardRef",
    "struct ForwardRef with 2 elements",
    {{
        {"folder", false, false, [](Src& s, ForwardRef& r) { return assign(read_string(s), r.folder); }},
        {"uid", false, false, [](Src& s, ForwardRef& r) { return assign(read_u32(s), r.uid); }},
    }}};

template <class Src>
Result<std::vector<OutAttachment>> read_out_attachments(Src& s) {
  return read_sequence(s, [](Src& src) { return read_record(src, out_attachment_shape<Src>); });
}

template <class Src>
Result<std::optional<ForwardRef>> read_forward(Src& s) {
  return read_optional(s, [](Src& src) { return read_record(src, forward_ref_shape<Src>); });
}

// html, in_reply_to, forward and draft_id may be missing from an object, yet none has an array
// default, so the array form needs all ten elements. The recipient texts are required even when
// they are empty.
template <class Src>
const RecordShape<OutMail, Src, 10> out_mail_shape{
    "struct OutMail",
    "struct OutMail with 10 elements",
    {{
        {"to", false, false, [](Src& s, OutMail& r) { return assign(read_string(s), r.to); }},
        {"cc", false, false, [](Src& s, OutMail& r) { return assign(read_string(s), r.cc); }},
        {"bcc", false, false, [](Src& s, OutMail& r) { return assign(read_string(s), r.bcc); }},
        {"subject", false, false, [](Src& s, OutMail& r) { return assign(read_string(s), r.subject); }},
        {"text", false, false, [](Src& s, OutMail& r) { return assign(read_string(s), r.text); }},
        {"html", true, false, [](Src& s, OutMail& r) { return assign(read_optional_string(s), r.html); }},
        {"attachments", false, false,
         [](Src& s, OutMail& r) { return assign(read_out_attachments(s), r.attachments); }},
        {"in_reply_to", true, false,
         [](Src& s, OutMail& r) { return assign(read_optional_string(s), r.in_reply_to); }},
        {"forward", true, false, [](Src& s, OutMail& r) { return assign(read_forward(s), r.forward); }},
        {"draft_id", true, false, [](Src& s, OutMail& r) { return assign(read_optional_string(s), r.draft_id); }},
    }}};

}  // namespace

// Takes the caller's writer, so the object can also be written inside a larger document. The row
// order of account_shape is repeated here by hand and has to stay the same, since the array form
// goes by position.
void write_account_config(JsonWriter& w, const AccountConfig& c) {
  w.begin_object();
  // The comma operator sequences its operands, so the key is written before its value.
  w.key("id"), w.string(c.id);
  w.key("name"), w.string(c.name);
  w.key("address"), w.string(c.address);
  w.key("imap_host"), w.string(c.imap_host);
  // The braces widen the port to 64 bits and would not compile for a type that could lose range.
  w.key("imap_port"), w.number(std::uint64_t{c.imap_port});
  w.key("smtp_host"), w.string(c.smtp_host);
  w.key("smtp_port"), w.number(std::uint64_t{c.smtp_port});
  w.key("save_sent_copy"), w.boolean(c.save_sent_copy);
  w.end_object();
}

void account_config_to_json(std::string& out, const AccountConfig& c) {
  JsonWriter w(out);
  write_account_config(w, c);
}

Result<AccountConfig> account_config_from_json(json::TextReader& text) {
  return read_record(text, account_shape<json::TextReader>);
}

Result<AccountConfig> account_config_from_json(const JsonValue& value) {
  json::ValueSource src(value);
  return read_record(src, account_shape<json::ValueSource>);
}

// Writes each of the sixteen keys even where its value is empty or absent, so the members
// mail_item_shape requires are there when the text is read back.
void write_mail_item(JsonWriter& w, const MailItem& m) {
  w.begin_object();
  w.key("account"), w.string(m.account);
  w.key("uid"), w.number(std::uint64_t{m.uid});
  w.key("folder"), w.string(m.folder);
  w.key("message_id"), w.string(m.message_id);
  w.key("from_name"), w.string(m.from_name);
  w.key("from_address"), w.string(m.from_address);
  w.key("to"), w.string(m.to);
  w.key("cc"), w.string(m.cc);
  w.key("subject"), w.string(m.subject);
  w.key("preview"), w.string(m.preview);
  w.key("body"), w.string(m.body);
  w.key("html"), w.optional_string(m.html);
  w.key("date"), w.string(m.date);
  w.key("unread"), w.boolean(m.unread);
  w.key("starred"), w.boolean(m.starred);
  w.key("attachments");
  // These keys have to match the rows of attachment_item_shape, or a written item could not be
  // read back.
  w.array(m.attachments, [](JsonWriter& aw, const AttachmentItem& a) {
    aw.begin_object();
    aw.key("name"), aw.string(a.name);
    aw.key("size"), aw.number(a.size);
    aw.end_object();
  });
  w.end_object();
}

void mail_item_to_json(std::string& out, const MailItem& m) {
  JsonWriter w(out);
  write_mail_item(w, m);
}

Result<MailItem> mail_item_from_json_str(std::string_view text) {
  json::TextReader reader(text);
  auto item = read_record(reader, mail_item_shape<json::TextReader>);
  // A record error goes out before finish() runs, so it is not hidden by a complaint about
  // leftover text.
  if (!item) return item;
  // Without this check a complete object followed by more text would pass as a MailItem.
  if (auto r = reader.finish(); !r) return fail(r.error());
  return item;
}

Result<OutMail> out_mail_from_json(const JsonValue& value) {
  json::ValueSource src(value);
  return read_record(src, out_mail_shape<json::ValueSource>);
}

Result<std::string> string_from_value(const JsonValue& v) {
  json::ValueSource src(v);
  return read_string(src);
}

// The source is a named local because read_u32 takes it by non-const reference; the other
// plain-value functions follow the same pattern.
Result<std::uint32_t> u32_from_value(const JsonValue& v) {
  json::ValueSource src(v);
  return read_u32(src);
}

Result<std::uint64_t> u64_from_value(const JsonValue& v) {
  json::ValueSource src(v);
  return read_unsigned(src, u64_max, "u64");
}

Result<std::uint64_t> usize_from_value(const JsonValue& v) {
  json::ValueSource src(v);
  // The limit follows the platform: with 64-bit words it equals u64_max, and only the type name
  // handed to the reader differs from u64_from_value; with 32-bit words it is 4294967295.
  return read_unsigned(src, std::numeric_limits<std::size_t>::max(), "usize");
}

Result<bool> bool_from_value(const JsonValue& v) {
  json::ValueSource src(v);
  return read_bool(src);
}

Result<std::optional<std::string>> optional_string_from_value(const JsonValue& v) {
  json::ValueSource src(v);
  return read_optional_string(src);
}

}  // namespace tolvard
