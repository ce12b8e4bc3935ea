#pragma once
// The account operations built on the accounts file and the credential
// store: the lookup every mail command starts with, and the two synchronous
// commands.
#include <string>
#include <string_view>

#include "app_data_folder.hpp"
#include "records.hpp"
#include "result.hpp"
#include "secret_string.hpp"
#include "store.hpp"
#include "watchers.hpp"

namespace tolvard {

struct AccountWithPassword {
  AccountConfig account;
  SecretString password;
};

// The first account with this id (exact comparison) and its password;
// "账号不存在" when there is none.
Result<AccountWithPassword> account_with_password(const AppDataFolder& app, std::string_view id);

// The reply of list_accounts: the compact JSON array of the accounts.
Result<std::string> list_accounts(const AppDataFolder& app);

// Deletes the password of the first account with the id unless another
// account keeps its address (failures dropped), stops its watcher, removes
// every account with the id from the file and then the account's cached
// mail. An unknown id is no error. Blocks on the keyring and the disk: never
// call it on the window's thread.
Result<void> remove_account(const AppDataFolder& app, std::string_view id, Store& store, Watchers& watchers);

}  // namespace tolvard
