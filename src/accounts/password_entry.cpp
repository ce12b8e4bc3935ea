#include "password_entry.hpp"

#include <fmt/format.h>
#include <libsecret/secret.h>

#include "utf8_check.hpp"

namespace tolvard {

namespace {

constexpr std::size_t user_limit = 513;
constexpr std::size_t target_limit = 32767;
constexpr std::size_t password_utf16_limit = 2560;  // bytes of UTF-16

const SecretSchema& password_schema() {
  static const SecretSchema schema = {"com.tolvard.mail.Password",
                                      SECRET_SCHEMA_NONE,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"target", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return schema;
}

std::string limit_error(std::string_view attribute, std::size_t limit) {
  return fmt::format("Attribute '{}' is longer than platform limit of {} chars", attribute, limit);
}

const char* no_entry = "No matching entry found in secure storage";

// Failures that mean no Secret Service can be reached at all (no session
// bus, nobody owning the name, a locked keyring that cannot be unlocked)
// are told apart from failures of a service that answered.
bool is_unreachable(const GError* e) {
  if (e->domain == G_IO_ERROR) return true;
  if (e->domain == SECRET_ERROR) return e->code == SECRET_ERROR_IS_LOCKED;
  if (e->domain != G_DBUS_ERROR) return false;
  switch (e->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_TIMEOUT:
    case G_DBUS_ERROR_TIMED_OUT:
    case G_DBUS_ERROR_FILE_NOT_FOUND:
    case G_DBUS_ERROR_BAD_ADDRESS:
      return true;
    default:
      return e->code >= G_DBUS_ERROR_SPAWN_EXEC_FAILED && e->code <= G_DBUS_ERROR_SPAWN_NO_MEMORY;
  }
}

std::string client_error(GError* e) {
  g_dbus_error_strip_remote_error(e);  // "GDBus.Error:<name>: " says nothing to a reader
  std::string text = is_unreachable(e) ? fmt::format("Couldn't access platform secure storage: {}", e->message)
                                       : fmt::format("Platform secure storage failure: {}", e->message);
  g_error_free(e);
  return text;
}

// Code units of the UTF-8 text once encoded as UTF-16.
std::size_t utf16_units(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;  // four-byte sequences need a surrogate pair
  }
  return n;
}

}  // namespace

Result<PasswordEntry> open_password_entry(std::string_view address) {
  PasswordEntry entry{std::string(address), fmt::format("{}.{}", address, credential_service)};
  if (auto r = entry.check_limits(); !r) return fail(r.error());
  return entry;
}

Result<void> PasswordEntry::check_limits() const {
  if (user_.size() > user_limit) return fail(limit_error("user", user_limit));
  if (target_.size() > target_limit) return fail(limit_error("target", target_limit));
  return {};
}

Result<void> PasswordEntry::set_password(const SecretString& password) const {
  if (auto r = check_limits(); !r) return r;
  if (utf16_units(password.view()) * 2 > password_utf16_limit)
    return fail(limit_error("password encoded as UTF-16", password_utf16_limit));
  GError* error = nullptr;
  // The label is what keyring managers show for the item.
  // The value copies the password into libsecret's wiped memory; the
  // length is explicit, so no byte of the password is cut off.
  SecretValue* value = secret_value_new(password.c_str(), static_cast<gssize>(password.size()), "text/plain");
  bool stored = secret_password_store_binary_sync(&password_schema(), SECRET_COLLECTION_DEFAULT, target_.c_str(),
                                                  value, nullptr, &error, "service", credential_service.data(),
                                                  "user", user_.c_str(), "target", target_.c_str(), nullptr);
  secret_value_unref(value);
  if (!stored) {
    if (error) return fail(client_error(error));
    return fail("Platform secure storage failure: the password was not stored");
  }
  return {};
}

Result<SecretString> PasswordEntry::get_password() const {
  if (auto r = check_limits(); !r) return fail(r.error());
  GError* error = nullptr;
  GHashTable* attributes = secret_attributes_build(&password_schema(), "target", target_.c_str(), nullptr);
  // A search rather than a plain lookup: a lookup answers "nothing" for an
  // item whose keyring stays locked, which would pass for a missing password.
  GList* items = secret_service_search_sync(nullptr, &password_schema(), attributes,
                                            static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK |
                                                                           SECRET_SEARCH_LOAD_SECRETS),
                                            nullptr, &error);
  g_hash_table_unref(attributes);
  if (error) return fail(client_error(error));
  Result<SecretString> out = fail(no_entry);
  if (items) {
    auto* item = static_cast<SecretItem*>(items->data);
    SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
    if (!value) {
      out = fail("Couldn't access platform secure storage: the keyring is locked and could not be unlocked");
    } else {
      gsize size = 0;
      const gchar* bytes = secret_value_get(value, &size);
      // The value's own memory is wiped by libsecret when released.
      if (is_utf8(std::string_view(bytes, size))) {
        out = SecretString(std::string_view(bytes, size));
      } else {
        out = fail("Data is not UTF-8 encoded");
      }
      secret_value_unref(value);
    }
  }
  g_list_free_full(items, g_object_unref);
  return out;
}

Result<void> PasswordEntry::delete_credential() const {
  if (auto r = check_limits(); !r) return r;
  GError* error = nullptr;
  bool removed = secret_password_clear_sync(&password_schema(), nullptr, &error, "target", target_.c_str(), nullptr);
  if (error) return fail(client_error(error));
  if (!removed) return fail(no_entry);
  return {};
}

Result<SecretString> read_password(std::string_view address) {
  auto entry = open_password_entry(address);
  if (!entry) return fail(fmt::format("读取授权码失败：{}", entry.error()));
  auto password = entry->get_password();
  if (!password) return fail(fmt::format("读取授权码失败：{}", password.error()));
  return password;
}

Result<void> save_password(std::string_view address, const SecretString& password) {
  auto entry = open_password_entry(address);
  if (!entry) return fail(fmt::format("保存授权码失败：{}", entry.error()));
  if (auto r = entry->set_password(password); !r) return fail(fmt::format("保存授权码失败：{}", r.error()));
  return {};
}

}  // namespace tolvard
