#pragma once
// Zeroing a text that held a secret before its memory is given back. The
// whole capacity is cleared: a moved-from short string keeps its old bytes
// in its inline buffer, and a shortened one behind its end.
#include <string.h>  // explicit_bzero

#include <string>

namespace tolvard {

inline void wipe_text(std::string& text) {
  explicit_bzero(text.data(), text.capacity());
  text.clear();
}

// A std::string that is wiped when it ends; for secrets a struct carries.
struct WipedText {
  std::string text;
  WipedText() = default;
  explicit WipedText(std::string value) : text(std::move(value)) {}
  WipedText(const WipedText&) = default;
  WipedText& operator=(const WipedText& other) {
    if (this != &other) {
      wipe_text(text);
      text = other.text;
    }
    return *this;
  }
  ~WipedText() { wipe_text(text); }
};

}  // namespace tolvard
