#pragma once
// The authorisation code of an account address, kept in the Secret Service
// (the desktop keyring) as one item of the default collection. There is no
// fallback: without a reachable Secret Service nothing is stored anywhere.
#include <string>
#include <string_view>

#include "result.hpp"
#include "secret_string.hpp"

namespace tolvard {

inline constexpr std::string_view credential_service = "tolvard-mail";

// Errors of the entry's operations are the credential client's texts
// ("No matching entry found in secure storage", ...).
class PasswordEntry {
 public:
  const std::string& user() const { return user_; }
  // The address, ".", the service: this alone identifies the item.
  const std::string& target() const { return target_; }

  // Stores the password, replacing any stored one.
  Result<void> set_password(const SecretString& password) const;
  Result<SecretString> get_password() const;
  Result<void> delete_credential() const;

 private:
  friend Result<PasswordEntry> open_password_entry(std::string_view address);
  PasswordEntry(std::string user, std::string target) : user_(std::move(user)), target_(std::move(target)) {}
  Result<void> check_limits() const;
  std::string user_;
  std::string target_;
};

// The entry of an address, after checking the attribute limits.
Result<PasswordEntry> open_password_entry(std::string_view address);

// The stored password of an address, or "读取授权码失败：{}".
Result<SecretString> read_password(std::string_view address);

// Stores the password of an address, or "保存授权码失败：{}".
Result<void> save_password(std::string_view address, const SecretString& password);

}  // namespace tolvard
