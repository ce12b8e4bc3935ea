#pragma once
// What the window needs from the application core: its set-up, its command
// dispatcher and the close-to-tray flag, with the event sink it calls.
#include <functional>
#include <string>
#include <string_view>

#include "command_bridge.hpp"
#include "result.hpp"

namespace tolvard::shell {

// Called from any thread with an event name and its JSON payload.
using EventSink = std::function<void(std::string_view event, std::string payload_json)>;

struct AppCoreLink {
  // Runs once the window exists; its error text makes start-up fatal.
  std::function<Result<void>(EventSink events)> setup;
  CommandDispatch dispatch;
  std::function<bool()> close_to_tray;
};

// The application core as this build links it.
AppCoreLink make_app_core_link();

}  // namespace tolvard::shell
