// download_attachment: fetch the attachment on the pool, then save it into
// Downloads under a safe, unused name, show it, and reply its path.
#include "account_commands.hpp"
#include "commands.hpp"
#include "download_file.hpp"
#include "future_steps.hpp"
#include "message_ops.hpp"

namespace tolvard {

CommandFuture download_attachment_future(App& app, CommandArgs args) {
  ArgReader in("download_attachment", args);
  TOLVARD_CO_TRY(account_id, in.text("accountId"));
  TOLVARD_CO_TRY(folder, in.text("folder"));
  TOLVARD_CO_TRY(uid, in.u32("uid"));
  TOLVARD_CO_TRY(index, in.index("index"));
  TOLVARD_CO_TRY(found, account_with_password(app.data_folder, account_id));
  auto attachment_call = blocking(app.runtime, [found = std::move(found), folder, uid, index] {
    return with_password(found.password, [&](const std::string& password) {
      return download_attachment_blocking(found.account, password, folder, uid, index);
    });
  });
  TOLVARD_CO_TRY(attachment, co_await attachment_call);
  TOLVARD_CO_TRY(downloads, downloads_folder());
  TOLVARD_CO_TRY(saved, save_new_download(downloads, safe_file_name(attachment.name), attachment.bytes));
  show_in_folder(saved);
  co_return json_string_reply(saved.string());
}

}  // namespace tolvard
