// open_draft: what the composer continuing a stored draft needs that its
// MailItem does not hold, read from the server copy: the Bcc recipients and
// the attachments, which the page then sends and saves like its own.
#include "account_commands.hpp"
#include "builder/strict_base64.hpp"
#include "commands.hpp"
#include "drafts.hpp"
#include "future_steps.hpp"

namespace tolvard {
namespace {

// {"bcc":"...","attachments":[{"name":"...","data":"base64"}]}, the
// attachments in the OutAttachment form that save_draft and send_mail take.
std::string stored_draft_json(const StoredDraft& draft) {
  std::string out;
  JsonWriter w(out);
  w.begin_object();
  w.key("bcc");
  w.string(draft.bcc);
  w.key("attachments");
  w.array(draft.attachments, [](JsonWriter& w, const AttachmentContent& a) {
    w.begin_object();
    w.key("name");
    w.string(a.name);
    w.key("data");
    w.string(encode_base64(a.bytes));
    w.end_object();
  });
  w.end_object();
  return out;
}

}  // namespace

CommandFuture open_draft_future(App& app, CommandArgs args) {
  ArgReader in("open_draft", args);
  TOLVARD_CO_TRY(account_id, in.text("accountId"));
  TOLVARD_CO_TRY(folder, in.text("folder"));
  TOLVARD_CO_TRY(uid, in.u32("uid"));
  TOLVARD_CO_TRY(found, account_with_password(app.data_folder, account_id));
  auto draft_call = blocking(app.runtime, [found = std::move(found), folder, uid] {
    return with_password(found.password, [&](const std::string& password) {
      return open_draft_blocking(found.account, password, folder, uid);
    });
  });
  TOLVARD_CO_TRY(draft, co_await draft_call);
  co_return stored_draft_json(draft);
}

}  // namespace tolvard
