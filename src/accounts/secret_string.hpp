#pragma once
// A password held in memory: one buffer, never copied, zeroed when the value
// ends, so no stray copy of the secret outlives its use.
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "wipe_text.hpp"

namespace tolvard {

class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string_view text) : size_(text.size()), data_(new char[text.size() + 1]) {
    std::memcpy(data_.get(), text.data(), size_);
    data_[size_] = '\0';
  }
  // Takes the text and wipes the caller's copy.
  static SecretString take(std::string& text) {
    SecretString s(text);
    wipe_text(text);
    return s;
  }
  SecretString(SecretString&& other) noexcept : size_(other.size_), data_(std::move(other.data_)) { other.size_ = 0; }
  SecretString& operator=(SecretString&& other) noexcept {
    if (this != &other) {
      wipe();
      size_ = other.size_;
      data_ = std::move(other.data_);
      other.size_ = 0;
    }
    return *this;
  }
  SecretString(const SecretString&) = delete;
  SecretString& operator=(const SecretString&) = delete;
  ~SecretString() { wipe(); }

  std::string_view view() const { return data_ ? std::string_view(data_.get(), size_) : std::string_view(); }
  const char* c_str() const { return data_ ? data_.get() : ""; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  void wipe() {
    if (data_) explicit_bzero(data_.get(), size_ + 1);
  }
  std::size_t size_ = 0;
  std::unique_ptr<char[]> data_;
};

}  // namespace tolvard
