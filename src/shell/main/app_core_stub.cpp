// Stands in for the application core while this tree has none: it serves
// the close-to-tray flag and an empty account list, so the window, the tray
// and the bridge work on their own.
#include <glib/gstdio.h>

#include <atomic>
#include <memory>

#include <fmt/format.h>

#include "app_core_link.hpp"
#include "app_data_folder.hpp"

namespace tolvard::shell {

AppCoreLink make_app_core_link() {
  auto close_to_tray = std::make_shared<std::atomic<bool>>(true);
  AppCoreLink link;
  link.setup = [](EventSink) -> Result<void> {
    std::string folder = app_data_folder();
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
      return fail(fmt::format("{} (os error {})", g_strerror(errno), errno));
    return {};
  };
  link.dispatch = [close_to_tray](const std::string& name, const JsonValue& args, CommandReply reply) {
    if (name == "list_accounts") {
      reply(std::string("[]"));
      return true;
    }
    if (name != "set_close_to_tray") return false;
    auto it = args.is_object() ? args.find("on") : args.end();
    if (!args.is_object() || it == args.end() || it->is_null())
      reply(fail("invalid args `on` for command `set_close_to_tray`: command set_close_to_tray missing required key on"));
    else if (!it->is_boolean())
      reply(fail("invalid args `on` for command `set_close_to_tray`: invalid type, expected a boolean"));
    else {
      close_to_tray->store(it->get<bool>(), std::memory_order_relaxed);
      reply(std::string("null"));
    }
    return true;
  };
  link.close_to_tray = [close_to_tray] { return close_to_tray->load(std::memory_order_relaxed); };
  return link;
}

}  // namespace tolvard::shell
