#pragma once
// accounts.json: the account list, read again by every operation and
// replaced whole on every change.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app_data_folder.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

Result<std::filesystem::path> accounts_path(const AppDataFolder& app);

// The accounts in file order; none when the file does not exist. Any other
// failure to read it is reported, so that no caller mistakes an unreadable
// list for an empty one.
Result<std::vector<AccountConfig>> load_accounts(const AppDataFolder& app);

// Replaces the file atomically: a write cut short leaves the old list. Once
// the new list is in place the save counts as done, even when flushing the
// folder fails (that is only logged).
Result<void> save_accounts(const AppDataFolder& app, const std::vector<AccountConfig>& accounts);

// Deletes the temporary files of replacements that a crash cut short. Only
// for start-up, before anything writes the list.
void remove_leftover_temp_files(const AppDataFolder& app);

// Loads the list, lets `change` edit it and saves the result, all under one
// process-wide lock so that overlapping changes cannot lose an account. A
// failure of `change` ends it with nothing written. Never call it while
// holding the Watchers or the Store lock.
Result<void> update_accounts(const AppDataFolder& app,
                             const std::function<Result<void>(std::vector<AccountConfig>&)>& change);

// The file's text: "[]" or the list pretty-printed with two-space indents,
// no final line break.
std::string accounts_file_text(const std::vector<AccountConfig>& accounts);
// Parses the file's text; failures carry the reader's text and position.
Result<std::vector<AccountConfig>> parse_accounts_text(std::string_view text);

}  // namespace tolvard
