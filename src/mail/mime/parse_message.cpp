#include <gmime/gmime.h>

#include <cstring>

#include "mime/body_structure.hpp"
#include "mime/charset_text.hpp"
#include "mime/encoded_words.hpp"
#include "mime/gmime_handles.hpp"
#include "mime/gmime_library.hpp"
#include "mime/parsed_message.hpp"
#include "mime/part_content.hpp"

namespace tolvard {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(g_ascii_tolower(c));
  return out;
}

std::string unfolded(const char* raw) {
  std::string out;
  if (!raw) return out;
  for (const char* p = raw; *p; ++p)
    if (*p != '\r' && *p != '\n') out += *p;
  return out;
}

// The raw value of the last header named `name` (any case) of `object`.
std::optional<std::string> last_raw_header(GMimeObject* object, const char* name) {
  GMimeHeaderList* list = g_mime_object_get_header_list(object);
  for (int i = g_mime_header_list_get_count(list) - 1; i >= 0; --i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(list, i);
    if (g_ascii_strcasecmp(g_mime_header_get_name(header), name) == 0)
      return unfolded(g_mime_header_get_raw_value(header));
  }
  return std::nullopt;
}

// The first parameter called `wanted` (RFC 2231 continuations joined, RFC
// 2047 words repaired first) of a parameter list.
std::optional<std::string> first_parameter(GMimeParamList* params, const char* wanted) {
  if (!params) return std::nullopt;
  for (int i = 0, n = g_mime_param_list_length(params); i < n; ++i) {
    GMimeParam* param = g_mime_param_list_get_parameter_at(params, i);
    if (g_ascii_strcasecmp(g_mime_param_get_name(param), wanted) == 0) {
      const char* value = g_mime_param_get_value(param);
      return charset_to_utf8(value ? value : "", "utf-8");
    }
  }
  return std::nullopt;
}

bool mentions_name(std::string_view text) {
  for (std::size_t i = 0; i + 4 <= text.size(); ++i)
    if (g_ascii_strncasecmp(text.data() + i, "name", 4) == 0) return true;
  return false;
}

std::string repaired_header(const std::string& raw) { return repair_parameter_charsets(repair_encoded_words(raw)); }

// Raw text of an attached message: from its first header up to the
// delimiter of the enclosing multipart (or the end of the enclosing text).
// GMime keeps the offsets of headers, not of message parts, so the end is
// found by the delimiter; without headers the message is written back out
// into `rewritten`, which the result then views.
std::string_view nested_message_text(GMimeMessagePart* part, std::string_view raw, const std::string* boundary,
                                     bool crlf, std::string& rewritten) {
  GMimeMessage* nested = g_mime_message_part_get_message(part);
  if (!nested) return {};
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(nested));
  if (g_mime_header_list_get_count(headers) > 0) {
    const gint64 start = g_mime_header_get_offset(g_mime_header_list_get_header_at(headers, 0));
    if (start < 0 || static_cast<std::size_t>(start) > raw.size()) return {};
    std::size_t end = raw.size();
    if (boundary) {
      const std::string delimiter = "\n--" + *boundary;
      std::size_t at = raw.find(delimiter, static_cast<std::size_t>(start));
      if (at != std::string_view::npos) end = at > 0 && raw[at - 1] == '\r' ? at - 1 : at;
    }
    if (end < static_cast<std::size_t>(start)) return {};
    return raw.substr(static_cast<std::size_t>(start), end - static_cast<std::size_t>(start));
  }
  GMimeFormatOptions* options = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(options, crlf ? GMIME_NEWLINE_FORMAT_DOS : GMIME_NEWLINE_FORMAT_UNIX);
  GObjectPtr<GMimeStream> out(g_mime_stream_mem_new());
  g_mime_object_write_to_stream(GMIME_OBJECT(nested), options, out.get());
  g_mime_format_options_free(options);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
  rewritten.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
  return rewritten;
}

// GMime parses the message where it lies: its memory stream runs over the
// caller's bytes instead of a copy of them. GMime only reads them, and the
// array is let go without freeing them once the parse is gone.
class BorrowedBytes {
 public:
  explicit BorrowedBytes(std::string_view raw)
      : array_(g_byte_array_new_take(reinterpret_cast<guint8*>(const_cast<char*>(raw.data())), raw.size())) {}
  ~BorrowedBytes() { g_byte_array_free(array_, FALSE); }
  BorrowedBytes(const BorrowedBytes&) = delete;
  BorrowedBytes& operator=(const BorrowedBytes&) = delete;
  GByteArray* get() const { return array_; }

 private:
  GByteArray* array_;
};

struct Builder {
  GMimeParserOptions* options;
  TextContent text;
  std::string_view raw;
  bool crlf;
  PartContents contents;
  std::vector<std::string> boundaries;  // of the enclosing multiparts, innermost last
  ParsedMessage& message;
  std::vector<PartTraits> traits;

  std::size_t add(GMimeObject* object, int depth) {
    const std::size_t index = message.parts.size();
    message.parts.emplace_back();
    traits.emplace_back();
    MessagePart part;
    PartTraits trait;
    GMimeContentType* type = g_mime_object_get_content_type(object);
    const char* media = type ? g_mime_content_type_get_media_type(type) : nullptr;
    const char* sub = type ? g_mime_content_type_get_media_subtype(type) : nullptr;
    part.media_type = lower(media ? media : "text") + "/" + lower(sub ? sub : "plain");

    if (auto header = last_raw_header(object, "Content-Disposition")) {
      GMimeContentDisposition* d = g_mime_content_disposition_parse(options, repaired_header(*header).c_str());
      if (d) {
        const char* kind = g_mime_content_disposition_get_disposition(d);
        trait.attachment_disposition = kind && g_ascii_strcasecmp(kind, "attachment") == 0;
        part.filename = first_parameter(g_mime_content_disposition_get_parameters(d), "filename");
        g_object_unref(d);
      }
    }
    if (auto header = last_raw_header(object, "Content-Type")) {
      // Only a header that holds the word can carry a "name" parameter; most
      // body parts do not, and parsing theirs again would find nothing.
      const std::string repaired = repaired_header(*header);
      GMimeContentType* t = mentions_name(repaired) ? g_mime_content_type_parse(options, repaired.c_str()) : nullptr;
      if (t) {
        part.name = first_parameter(g_mime_content_type_get_parameters(t), "name");
        g_object_unref(t);
      }
    }
    trait.has_name = part.filename.has_value() || part.name.has_value();

    if (GMIME_IS_MULTIPART(object) && depth < 64) {
      part.kind = BodyKind::multipart;
      GMimeMultipart* multipart = GMIME_MULTIPART(object);
      message.parts[index] = std::move(part);
      traits[index] = trait;
      std::vector<std::size_t> children;
      const char* boundary = g_mime_multipart_get_boundary(multipart);
      boundaries.emplace_back(boundary ? boundary : "");
      for (int i = 0, n = g_mime_multipart_get_count(multipart); i < n; ++i)
        children.push_back(add(g_mime_multipart_get_part(multipart, i), depth + 1));
      boundaries.pop_back();
      message.parts[index].sub_parts = std::move(children);
      return index;
    }
    const bool keep = contents == PartContents::kept;
    if (GMIME_IS_MESSAGE_PART(object)) {
      part.kind = BodyKind::message;
      std::string rewritten;
      const std::string_view text = nested_message_text(GMIME_MESSAGE_PART(object), raw,
                                                        boundaries.empty() ? nullptr : &boundaries.back(), crlf,
                                                        rewritten);
      part.size = text.size();
      if (keep) part.content = rewritten.empty() ? std::string(text) : std::move(rewritten);
    } else if (GMIME_IS_PART(object)) {
      GMimeDataWrapper* wrapper = g_mime_part_get_content(GMIME_PART(object));
      std::string copy;
      const std::string_view encoded =
          wrapper ? content_bytes(g_mime_data_wrapper_get_stream(wrapper), raw, copy) : std::string_view();
      const GMimeContentEncoding encoding =
          wrapper ? g_mime_data_wrapper_get_encoding(wrapper) : GMIME_CONTENT_ENCODING_DEFAULT;
      if (part.media_type.starts_with("text/")) {
        part.kind = part.media_type == "text/html" ? BodyKind::html : BodyKind::text;
        const char* charset = g_mime_content_type_get_parameter(type, "charset");
        if (text == TextContent::as_sent) {
          part.content = undo_transfer_encoding(encoded, encoding);
        } else if (undecoded(encoding)) {
          part.content = charset_to_utf8(encoded, charset ? charset : "");
        } else {
          part.content = undo_transfer_encoding(encoded, encoding);
          charset_to_utf8_in_place(part.content, charset ? charset : "");
        }
        part.size = part.content.size();
      } else {
        GMimeContentDisposition* d = g_mime_object_get_content_disposition(object);
        const char* kind = d ? g_mime_content_disposition_get_disposition(d) : nullptr;
        part.kind = kind && g_ascii_strcasecmp(kind, "inline") == 0 ? BodyKind::inline_binary : BodyKind::binary;
        if (keep) {
          part.content = undo_transfer_encoding(encoded, encoding);
          part.size = part.content.size();
        } else {
          part.size = decoded_size(encoded, encoding);
        }
      }
    } else {
      part.kind = BodyKind::binary;
    }
    message.parts[index] = std::move(part);
    traits[index] = trait;
    return index;
  }
};

}  // namespace

std::optional<ParsedMessage> parse_message(std::string_view raw, TextContent text, PartContents contents) {
  if (raw.empty()) return std::nullopt;
  ensure_gmime_ready();
  // Declared first: the stream and everything parsed from it go before it.
  BorrowedBytes bytes(raw);
  GObjectPtr<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(bytes.get()));
  g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.get()), FALSE);
  GObjectPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GMimeParserOptions* options = g_mime_parser_options_new();
  // Raw 8-bit header bytes: UTF-8 first, else the Chinese superset.
  const char* fallback[] = {"utf-8", "gb18030", nullptr};
  g_mime_parser_options_set_fallback_charsets(options, fallback);
  // The message as a part: the same headers in the same order and the same
  // body, without the message object, which decodes and parses every
  // address and date header only for this conversion to read them again.
  GObjectPtr<GMimeObject> body(g_mime_parser_construct_part(parser.get(), options));
  if (!body) {
    g_mime_parser_options_free(options);
    return std::nullopt;
  }
  ParsedMessage message;
  GMimeHeaderList* headers = g_mime_object_get_header_list(body.get());
  for (int i = 0, n = g_mime_header_list_get_count(headers); i < n; ++i) {
    GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
    message.headers.push_back({g_mime_header_get_name(header), unfolded(g_mime_header_get_raw_value(header))});
  }
  const bool crlf = raw.find("\r\n") != std::string_view::npos;
  Builder builder{options, text, raw, crlf, contents, {}, message, {}};
  builder.add(body.get(), 0);
  fill_body_lists(message, builder.traits);
  g_mime_parser_options_free(options);
  return message;
}

}  // namespace tolvard
