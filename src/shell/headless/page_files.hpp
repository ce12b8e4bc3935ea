#pragma once
#include "headless_host.hpp"

namespace tolvard::headless {

// The embedded page when it is built into this program, else a small
// placeholder page that loads the bridge.
PageLookup page_files();

}  // namespace tolvard::headless
