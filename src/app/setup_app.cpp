#include "accounts_file.hpp"
#include "app.hpp"
#include "mail_cache.hpp"
#include "store.hpp"

namespace tolvard {

App::App(AppDataFolder folder, Runtime::Options runtime_options)
    : data_folder(std::move(folder)), runtime(runtime_options) {}

App::~App() = default;

std::string fatal_setup_text(std::string_view error) {
  return "Failed to setup app: error encountered during setup hook: " + std::string(error);
}

Result<std::unique_ptr<App>> setup_app(SetupOptions options) {
  AppDataFolder folder = options.user_data_dir.empty() ? AppDataFolder::from_environment()
                                                       : AppDataFolder(options.user_data_dir);
  auto dir = folder.ensure();
  if (!dir) return fail(dir.error());
  auto store = Store::open(*dir / "cache.db");
  if (!store) return fail(store.error());
  auto app = std::make_unique<App>(folder, options.runtime);
  app->store = std::move(*store);
  app->emit = std::move(options.emit);
  app->timings = options.timings;
  // A removal that a crash cut short is finished here: its temporary list
  // and the cached mail of accounts no longer listed go. An unreadable
  // accounts file starts no watcher and deletes nothing; list_accounts
  // reports it.
  remove_leftover_temp_files(app->data_folder);
  if (auto accounts = load_accounts(app->data_folder)) {
    std::vector<std::string> ids;
    for (const AccountConfig& account : *accounts) ids.push_back(account.id);
    if (auto r = delete_unlisted_accounts_cache(*app->store, ids); !r) return fail(r.error());
    for (AccountConfig& account : *accounts) start_watcher(*app, std::move(account));
  }
  return app;
}

}  // namespace tolvard
