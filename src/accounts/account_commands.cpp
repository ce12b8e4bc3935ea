/*
 * Looks up and removes accounts by id, joining the accounts file, the keyring, the watcher
 * registry and the mail cache. Each operation reads the list afresh from disk, so no account state
 * is kept here between calls. Removal edits the list inside update_accounts and touches the cache
 * only after that has succeeded.
 */
#include "account_commands.hpp"

#include <algorithm>
#include <optional>

#include "accounts_file.hpp"
#include "mail_cache.hpp"
#include "password_entry.hpp"
#include "records_json.hpp"

namespace tolvard {

Result<AccountWithPassword> account_with_password(const AppDataFolder& app, std::string_view id) {
  auto accounts = load_accounts(app);
  if (!accounts) return fail(accounts.error());
  auto it = std::find_if(accounts->begin(), accounts->end(), [&](const AccountConfig& a) { return a.id == id; });
  if (it == accounts->end()) return fail("账号不存在");
  auto password = read_password(it->address);
  if (!password) return fail(password.error());
  return AccountWithPassword{std::move(*it), std::move(*password)};
}

Result<std::string> list_accounts(const AppDataFolder& app) {
  auto accounts = load_accounts(app);
  if (!accounts) return fail(accounts.error());
  std::string out;
  JsonWriter(out).array(*accounts, write_account_config);
  return out;
}

Result<void> remove_account(const AppDataFolder& app, std::string_view id, Store& store, Watchers& watchers) {
  auto saved = update_accounts(app, [&](std::vector<AccountConfig>& accounts) -> Result<void> {
    auto first = std::find_if(accounts.begin(), accounts.end(), [&](const AccountConfig& a) { return a.id == id; });
    std::optional<std::string> address;
    // Copied out because the erase below invalidates `first`.
    if (first != accounts.end()) address = first->address;
    std::erase_if(accounts, [&](const AccountConfig& a) { return a.id == id; });
    // One entry serves every account with the address: it goes only with
    // the last of them. A password that cannot be deleted must not keep the
    // account.
    bool shared = address && std::any_of(accounts.begin(), accounts.end(),
                                         [&](const AccountConfig& a) { return a.address == *address; });
    if (address && !shared) {
      if (auto entry = open_password_entry(*address)) (void)entry->delete_credential();
    }
    {
      // Taken while update_accounts holds its own lock, so the order is accounts, then watchers;
      // the reverse order elsewhere could deadlock.
      std::lock_guard guard(watchers.lock);
      if (auto w = watchers.by_account.find(std::string(id)); w != watchers.by_account.end()) {
        if (w->second) w->second->store(true);
        // Drops only the registry's share of the flag; a watcher thread holding its own share can
        // still read it.
        watchers.by_account.erase(w);
      }
    }
    return {};
  });
  // A failed save returns here with the cached mail untouched.
  if (!saved) return saved;
  return delete_account_cache(store, id);
}

}  // namespace tolvard
