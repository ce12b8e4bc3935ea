// remove_account and the six mail futures: arguments in order, the account
// with its password, the blocking body on the pool, the cache after-steps,
// one reply. A failing step ends the future with its text unchanged.
#include <algorithm>
#include <future>
#include <memory>

#include "account_commands.hpp"
#include "accounts_file.hpp"
#include "commands.hpp"
#include "future_steps.hpp"
#include "mail_cache.hpp"
#include "drafts.hpp"
#include "folder_sync.hpp"
#include "message_ops.hpp"
#include "send_mail.hpp"

namespace tolvard {

CommandFuture fetch_folder_future(App& app, CommandArgs args) {
  ArgReader in("fetch_folder", args);
  TOLVARD_CO_TRY(account_id, in.text("accountId"));
  TOLVARD_CO_TRY(folder, in.text("folder"));
  TOLVARD_CO_TRY(limit, in.optional_u32("limit"));
  TOLVARD_CO_TRY(found, account_with_password(app.data_folder, account_id));
  // What the cache holds lets the body read only what changed. It is read
  // on a worker while the body opens its session; a cache that cannot be
  // read costs a whole fetch, not an error.
  auto reading = std::make_shared<std::promise<CachedFolder>>();
  PendingCachedFolder cached = reading->get_future().share();
  app.runtime.spawn([&store = *app.store, reading, account_id, folder] {
    reading->set_value(cached_folder_for_sync(store, account_id, folder).value_or(CachedFolder{}));
  });
  auto items_call = blocking(app.runtime, [found = std::move(found), folder, limit, cached] {
    return with_password(found.password, [&](const std::string& password) {
      return sync_folder_blocking(found.account, password, folder, limit, cached);
    });
  });
  TOLVARD_CO_TRY(synced, co_await items_call);
  std::vector<MailItem>& items = synced.items;
  fit_to_cache(*app.store, items);
  // The cache keeps `account` empty; only the reply carries it. The account
  // is looked up again under the cache lock: remove_account saves the list
  // before it clears the cache, so either this sees the account gone or the
  // removal deletes what this writes.
  auto still_listed = [&] {
    auto accounts = load_accounts(app.data_folder);
    return accounts && std::any_of(accounts->begin(), accounts->end(),
                                   [&](const AccountConfig& a) { return a.id == account_id; });
  };
  TOLVARD_CO_CHECK(replace_folder(*app.store, account_id, folder, items, synced.source, still_listed));
  for (MailItem& item : items) item.account = account_id;
  co_return mail_items_json(items);
}

// Off the window's thread: the keyring call can wait for the D-Bus time-out
// and saving the list waits for the disk.
CommandFuture remove_account_future(App& app, CommandArgs args) {
  TOLVARD_CO_TRY(id, ArgReader("remove_account", args).text("id"));
  auto body_call = blocking(app.runtime, [&app, id] {
    return remove_account(app.data_folder, id, *app.store, *app.watchers);
  });
  TOLVARD_CO_CHECK(co_await body_call);
  co_return kNullReply;
}

CommandFuture set_flag_future(App& app, CommandArgs args) {
  ArgReader in("set_flag", args);
  TOLVARD_CO_TRY(account_id, in.text("accountId"));
  TOLVARD_CO_TRY(folder, in.text("folder"));
  TOLVARD_CO_TRY(uid, in.u32("uid"));
  TOLVARD_CO_TRY(flag, in.text("flag"));
  TOLVARD_CO_TRY(on, in.boolean("on"));
  TOLVARD_CO_TRY(found, account_with_password(app.data_folder, account_id));
  auto body_call = blocking(app.runtime, [found = std::move(found), folder, uid, flag, on] {
    return with_password(found.password, [&](const std::string& password) {
      return set_flag_blocking(found.account, password, folder, flag, uid, on);
    });
  });
  TOLVARD_CO_CHECK(co_await body_call);
  TOLVARD_CO_CHECK(update_cached_flag(*app.store, account_id, folder, uid, flag, on));
  co_return kNullReply;
}

CommandFuture delete_mail_future(App& app, CommandArgs args) {
  ArgReader in("delete_mail", args);
  TOLVARD_CO_TRY(account_id, in.text("accountId"));
  TOLVARD_CO_TRY(folder, in.text("folder"));
  TOLVARD_CO_TRY(uid, in.u32("uid"));
  TOLVARD_CO_TRY(found, account_with_password(app.data_folder, account_id));
  auto body_call = blocking(app.runtime, [found = std::move(found), folder, uid] {
    return with_password(found.password, [&](const std::string& password) {
      return delete_mail_blocking(found.account, password, folder, uid);
    });
  });
  TOLVARD_CO_CHECK(co_await body_call);
  TOLVARD_CO_CHECK(delete_cached_mail(*app.store, account_id, folder, uid));
  co_return kNullReply;
}

CommandFuture send_mail_future(App& app, CommandArgs args) {
  ArgReader in("send_mail", args);
  TOLVARD_CO_TRY(account_id, in.text("accountId"));
  TOLVARD_CO_TRY(out, in.out_mail("out"));
  TOLVARD_CO_TRY(found, account_with_password(app.data_folder, account_id));
  auto body_call = blocking(app.runtime, [found = std::move(found), out = std::move(out)] {
    return with_password(found.password, [&](const std::string& password) {
      return send_mail_blocking(found.account, password, out);
    });
  });
  TOLVARD_CO_CHECK(co_await body_call);
  co_return kNullReply;
}

CommandFuture save_draft_future(App& app, CommandArgs args) {
  ArgReader in("save_draft", args);
  TOLVARD_CO_TRY(account_id, in.text("accountId"));
  TOLVARD_CO_TRY(draft_id, in.text("draftId"));
  TOLVARD_CO_TRY(out, in.out_mail("out"));
  TOLVARD_CO_TRY(found, account_with_password(app.data_folder, account_id));
  auto body_call = blocking(app.runtime, [found = std::move(found), draft_id, out = std::move(out)] {
    return with_password(found.password, [&](const std::string& password) {
      return save_draft_blocking(found.account, password, draft_id, out);
    });
  });
  TOLVARD_CO_CHECK(co_await body_call);
  co_return kNullReply;
}

CommandFuture discard_draft_future(App& app, CommandArgs args) {
  ArgReader in("discard_draft", args);
  TOLVARD_CO_TRY(account_id, in.text("accountId"));
  TOLVARD_CO_TRY(draft_id, in.text("draftId"));
  TOLVARD_CO_TRY(found, account_with_password(app.data_folder, account_id));
  auto body_call = blocking(app.runtime, [found = std::move(found), draft_id] {
    return with_password(found.password, [&](const std::string& password) {
      return discard_draft_blocking(found.account, password, draft_id);
    });
  });
  TOLVARD_CO_CHECK(co_await body_call);
  co_return kNullReply;
}

}  // namespace tolvard
