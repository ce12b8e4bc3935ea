#pragma once
// GMime must be initialised once per process before any parse; parsing runs
// on many threads at once, so the first caller does it under std::call_once.
namespace tolvard {

void ensure_gmime_ready();

}  // namespace tolvard
