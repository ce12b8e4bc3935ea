#pragma once
#include <string>
#include <string_view>

namespace tolvard::headless {

// /tolvard-bridge.js: window.__TOLVARD_BRIDGE__ over this host's HTTP
// routes (POST /command/{name}, Server-Sent Events at /events), carrying
// the run's secret in a header on every command.
std::string bridge_script(std::string_view secret);

}  // namespace tolvard::headless
