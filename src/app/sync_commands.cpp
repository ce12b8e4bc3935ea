// The synchronous commands: they run on the caller's thread (the host's main
// loop) and answer before returning.
#include "account_commands.hpp"
#include "commands.hpp"
#include "future_steps.hpp"
#include "mail_cache.hpp"

namespace tolvard {

// Expands to several statements and declares both name and name_result in the enclosing scope, so
// it cannot be the unbraced body of an if, and a name can be used once per scope. The expression
// is evaluated once; on failure the enclosing function returns its error.
#define TOLVARD_TRY(name, expr)                                 \
  auto name##_result = (expr);                                  \
  if (!name##_result) return fail(std::move(name##_result.error())); \
  auto name = std::move(*name##_result)

#define TOLVARD_CHECK(expr)                                          \
  do {                                                               \
    auto check_result = (expr);                                      \
    if (!check_result) return fail(std::move(check_result.error())); \
  } while (false)

Result<std::string> list_accounts_command(App& app, const CommandArgs&) { return list_accounts(app.data_folder); }

Result<std::string> cached_folder_command(App& app, const CommandArgs& args) {
  ArgReader in("cached_folder", args);
  // Arguments are read in order and before the cache is queried, so the first one that fails
  // decides the error text.
  TOLVARD_TRY(account_id, in.text("accountId"));
  TOLVARD_TRY(folder, in.text("folder"));
  TOLVARD_TRY(items, cached_folder(*app.store, account_id, folder));
  return mail_items_json(items);
}

Result<std::string> search_mails_command(App& app, const CommandArgs& args) {
  ArgReader in("search_mails", args);
  TOLVARD_TRY(query, in.text("query"));
  TOLVARD_TRY(account_id, in.optional_text("accountId"));
  TOLVARD_TRY(has_attachment, in.boolean("hasAttachment"));
  // An absent accountId is passed on as an empty string, just like one sent empty.
  TOLVARD_TRY(items, search_mails(*app.store, query, account_id.value_or(""), has_attachment));
  return mail_items_json(items);
}

Result<std::string> set_close_to_tray_command(App& app, const CommandArgs& args) {
  TOLVARD_TRY(on, ArgReader("set_close_to_tray", args).boolean("on"));
  // Reached only once the argument has been read; on an error the flag keeps its value.
  app.close_to_tray.on.store(on);
  return kNullReply;
}

}  // namespace tolvard
