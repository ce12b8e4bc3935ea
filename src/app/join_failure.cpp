/*
 * Builds the text that answers a request whose task threw or was cancelled. panic_text gets the
 * message out of the exception with message_of and passes it through quote_panic_message, which
 * escapes what does not print; an exception that carries no text gets the short form.
 */
#include "join_failure.hpp"

#include <fmt/format.h>

#include <optional>

#include "utf8_text.hpp"

namespace tolvard {
namespace {

// Controls, format characters, separators other than the space, private
// use and non-characters do not print.
bool printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0xAD) return false;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F))
    return false;
  // The mask finds the last two code points of each plane: 0x1FFFE and 0x1FFFF both give 0xFFFE.
  if (c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || (c & 0xFFFE) == 0xFFFE) return false;
  if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000 || (c >= 0xFDD0 && c <= 0xFDEF)) return false;
  if (c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x205F || c == 0x3000 || c == 0xA0)
    return false;
  return true;
}

// Rethrowing is the way to learn the type behind an exception_ptr, which must not be null here.
std::optional<std::string> message_of(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return std::string(e.what());
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    // A std::string cannot be built from a null pointer, so that counts as no text.
    return s ? std::optional<std::string>(s) : std::nullopt;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

std::string quote_panic_message(std::string_view message) {
  // A message is text; stray bytes read as U+FFFD, as a runtime's text would hold.
  std::string text = sanitize_utf8(message);
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_scalar(text, i);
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
