#pragma once
// The page's bridge object, split over two script worlds. The message
// handler lives only in the bridge world, injected into the top frame of the
// app's own page; the page's world gets `window.__TOLVARD_BRIDGE__`, which
// relays through DOM events (string details only) to the bridge world.
#include <string>
#include <string_view>

namespace tolvard::shell {

inline constexpr const char* bridge_world_name = "tolvard-bridge";
inline constexpr const char* bridge_handler_name = "tolvard";

extern const char* const page_world_bridge_script;
extern const char* const bridge_world_script;

// Script run in the bridge world that hands `event` with its JSON payload to
// every listener the page registered.
std::string event_dispatch_script(std::string_view event, std::string_view payload_json);

}  // namespace tolvard::shell
