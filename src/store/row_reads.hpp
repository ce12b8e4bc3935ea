#pragma once
// Pieces shared by the cache operations.
#include <string>
#include <string_view>
#include <vector>

#include "records.hpp"
#include "records_json.hpp"
#include "result.hpp"
#include "sqlite_statement.hpp"

namespace tolvard {

// Prepares `sql` and binds the account and folder as ?1 and ?2.
Result<Statement> prepare_for_folder(sqlite3* db, const char* sql, std::string_view account, std::string_view folder);

// Collects the rows of `stmt` as items: `account_of(stmt)` gives the item's
// account or none to skip the row, column `json_column` its JSON. Rows that
// cannot be read are skipped; a failing step ends the list without error.
template <class AccountOf>
std::vector<MailItem> collect_items(Statement& stmt, int json_column, AccountOf account_of) {
  std::vector<MailItem> items;
  while (true) {
    auto more = stmt.step();
    if (!more || !*more) break;
    auto account = account_of(stmt);
    auto json = stmt.text(json_column);
    if (!account || !json) continue;
    auto item = mail_item_from_json_str(*json);
    if (!item) continue;
    item->account = std::string(*account);
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace tolvard
