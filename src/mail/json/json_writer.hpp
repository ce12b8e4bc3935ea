#pragma once
// The one JSON writer: compact by default (no white space), or pretty with an
// indent. Strings escape only the quotation mark, the backslash and the
// characters below U+0020; everything else stays UTF-8 as it is.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"

namespace tolvard {

void write_json_string(std::string& out, std::string_view s);

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out, int indent = 0) : out_(out), indent_(indent) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view k);

  void string(std::string_view s);
  void optional_string(const std::optional<std::string>& s);
  void null();
  void boolean(bool b);
  void number(std::uint64_t n);
  void number(std::int64_t n);
  void number(double d);
  void value(const JsonValue& v);

  // Writes `items` as an array, each element by `write(writer, item)`.
  template <class Range, class Fn>
  void array(const Range& items, Fn write) {
    begin_array();
    for (const auto& item : items) write(*this, item);
    end_array();
  }

 private:
  void open(char bracket);
  void close(char bracket);
  void before_value();
  void newline(std::size_t depth);

  std::string& out_;
  int indent_;
  std::vector<bool> has_items_;  // one entry per open container
  bool after_key_ = false;
};

// A whole value in the compact form.
std::string to_json_text(const JsonValue& v);

}  // namespace tolvard
