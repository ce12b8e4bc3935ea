#pragma once
// Typed reads over a JSON source (TextReader or ValueSource): the texts and
// the order of checks are the same for text and for parsed values. A record
// is read from an object (members in any order, unknown keys skipped, a
// repeated key an error) or from an array of its field values.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_errors.hpp"
#include "json/json_token.hpp"
#include "result.hpp"

namespace tolvard::json {

template <class Src>
Result<std::string> read_string(Src& src) {
  auto t = src.token();
  if (!t) return fail(t.error());
  if (t->kind == Token::Kind::String) return std::move(t->text);
  return fail(src.located(invalid_type(describe(*t), "a string")));
}

template <class Src>
Result<std::uint64_t> read_unsigned(Src& src, std::uint64_t max, std::string_view expected) {
  auto t = src.token();
  if (!t) return fail(t.error());
  if (t->kind == Token::Kind::Unsigned) {
    if (t->unsigned_value <= max) return t->unsigned_value;
    return fail(src.located(invalid_value(describe(*t), expected)));
  }
  if (t->kind == Token::Kind::Signed) return fail(src.located(invalid_value(describe(*t), expected)));
  return fail(src.located(invalid_type(describe(*t), expected)));
}

template <class Src>
Result<bool> read_bool(Src& src) {
  auto t = src.token();
  if (!t) return fail(t.error());
  if (t->kind == Token::Kind::Bool) return t->boolean;
  return fail(src.located(invalid_type(describe(*t), "a boolean")));
}

// null is none; anything else is read by `read`.
template <class Src, class Fn>
auto read_optional(Src& src, Fn read) -> Result<std::optional<typename decltype(read(src))::value_type>> {
  using T = typename decltype(read(src))::value_type;
  auto is_null = src.take_null();
  if (!is_null) return fail(is_null.error());
  if (*is_null) return std::optional<T>{};
  auto v = read(src);
  if (!v) return fail(v.error());
  return std::optional<T>(std::move(*v));
}

template <class Src, class Fn>
auto read_sequence(Src& src, Fn read_element) -> Result<std::vector<typename decltype(read_element(src))::value_type>> {
  using T = typename decltype(read_element(src))::value_type;
  auto t = src.token();
  if (!t) return fail(t.error());
  if (t->kind != Token::Kind::ArrayOpen) return fail(src.located(invalid_type(describe(*t), "a sequence")));
  std::vector<T> items;
  while (true) {
    auto more = src.next_element();
    if (!more) return fail(more.error());
    if (!*more) break;
    auto item = read_element(src);
    if (!item) return fail(item.error());
    items.push_back(std::move(*item));
  }
  if (auto r = src.end_array(); !r) return fail(r.error());
  return items;
}

// One field of a record: its key, whether it may be absent from the object
// form (optional fields and fields with a default) and from the array form
// (fields with a default only), and how its value is read into the record.
template <class Rec, class Src>
struct Field {
  std::string_view name;
  bool optional_in_object;
  bool default_in_array;
  Result<void> (*read)(Src&, Rec&);
};

template <class Rec, class Src, std::size_t N>
struct RecordShape {
  std::string_view name;        // "struct MailItem"
  std::string_view array_form;  // "struct MailItem with 16 elements"
  std::array<Field<Rec, Src>, N> fields;
};

// Stores a read value into a record member, or passes the error on.
template <class T, class U>
Result<void> assign(Result<T>&& value, U& member) {
  if (!value) return fail(value.error());
  member = std::move(*value);
  return {};
}

template <class Rec, class Src, std::size_t N>
Result<Rec> read_record(Src& src, const RecordShape<Rec, Src, N>& shape) {
  auto t = src.token();
  if (!t) return fail(t.error());
  Rec record{};
  if (t->kind == Token::Kind::ObjectOpen) {
    std::array<bool, N> seen{};
    while (true) {
      auto key = src.next_key();
      if (!key) return fail(key.error());
      if (!*key) break;
      std::size_t i = 0;
      while (i < N && shape.fields[i].name != **key) ++i;
      if (i < N && seen[i]) return fail(src.located(duplicate_field(shape.fields[i].name)));
      if (auto r = src.colon(); !r) return fail(r.error());
      if (i == N) {
        if (auto r = src.skip(); !r) return fail(r.error());
        continue;
      }
      seen[i] = true;
      if (auto r = shape.fields[i].read(src, record); !r) return fail(r.error());
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen[i] && !shape.fields[i].optional_in_object) {
        return fail(src.located(missing_field(shape.fields[i].name)));
      }
    }
    return record;
  }
  if (t->kind == Token::Kind::ArrayOpen) {
    for (std::size_t i = 0; i < N; ++i) {
      auto more = src.next_element();
      if (!more) return fail(more.error());
      if (!*more) {
        if (shape.fields[i].default_in_array) continue;
        return fail(src.located(invalid_length(i, shape.array_form)));
      }
      if (auto r = shape.fields[i].read(src, record); !r) return fail(r.error());
    }
    if (auto r = src.end_array(); !r) return fail(r.error());
    return record;
  }
  return fail(src.located(invalid_type(describe(*t), shape.name)));
}

}  // namespace tolvard::json
