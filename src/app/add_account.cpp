// add_account: prove the settings against both servers, then store the
// password, then the settings, then start the watcher. Nothing is stored
// when the test fails; nothing is undone after a later failure.
#include "accounts_file.hpp"
#include "commands.hpp"
#include "future_steps.hpp"
#include "password_entry.hpp"
#include "records_json.hpp"
#include "send_mail.hpp"
#include "wipe_text.hpp"

namespace tolvard {
namespace {

void wipe_password_arg(JsonValue& args) {
  if (auto it = args.find("password"); it != args.end() && it->is_string()) wipe_text(it->get_ref<std::string&>());
}

// The parsed arguments live as long as the future; the password in them
// must not: it is wiped once read, and on every way out before that.
struct PasswordArgWipe {
  JsonValue& args;
  ~PasswordArgWipe() { wipe_password_arg(args); }
};

}  // namespace

CommandFuture add_account_future(App& app, CommandArgs args) {
  PasswordArgWipe wipe_on_exit{args.value};
  ArgReader in("add_account", args);
  TOLVARD_CO_TRY(config, in.account_config("config"));
  TOLVARD_CO_TRY(password_text, in.text("password"));
  SecretString password = SecretString::take(password_text);
  wipe_password_arg(args.value);
  auto body_call = blocking(app.runtime, [&config, &password] {
    return with_password(password, [&](const std::string& text) { return test_account_connection(config, text); });
  });
  TOLVARD_CO_CHECK(co_await body_call);
  TOLVARD_CO_CHECK(save_password(config.address, password));
  TOLVARD_CO_CHECK(update_accounts(app.data_folder, [&config](std::vector<AccountConfig>& accounts) -> Result<void> {
    std::erase_if(accounts, [&](const AccountConfig& a) { return a.id == config.id; });
    accounts.push_back(config);
    return {};
  }));
  start_watcher(app, config);
  std::string reply;
  account_config_to_json(reply, config);
  co_return reply;
}

}  // namespace tolvard
