#include "join_failure.hpp"

#include <fmt/format.h>

#include <optional>

namespace tolvard {
namespace {

// Decodes one UTF-8 sequence at `i`; a malformed byte reads as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return len == 1 ? b : 0xFFFD;
  }
  char32_t cp = len == 1 ? b : b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  i += len;
  return cp;
}

// Controls, format characters, separators other than the space, private
// use and non-characters do not print.
bool printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD) return false;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F))
    return false;
  if (c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c & 0xFFFE) == 0xFFFE) return false;
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000 || (c >= 0xFDD0 && c <= 0xFDEF)) return false;
  if (c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x205F || c == 0x3000 || c == 0xA0)
    return false;
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<std::string> message_of(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? std::optional<std::string>(s) : std::nullopt;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

std::string quote_panic_message(std::string_view message) {
  std::string out = "\"";
  for (std::size_t i = 0; i < message.size();) {
    char32_t c = next_code_point(message, i);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case 0: out += "\\0"; break;
      default:
        if (printable(c)) {
          append_utf8(out, c);
        } else {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        }
    }
  }
  out += '"';
  return out;
}

std::string panic_text(std::uint64_t task_id, std::exception_ptr error) {
  if (auto message = message_of(error)) {
    return fmt::format("task {} panicked with message {}", task_id, quote_panic_message(*message));
  }
  return fmt::format("task {} panicked", task_id);
}

std::string cancelled_text(std::uint64_t task_id) { return fmt::format("task {} was cancelled", task_id); }

}  // namespace tolvard
