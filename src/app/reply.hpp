#pragma once
// The means to answer one command request: called exactly once, with the
// reply's compact JSON text or the error text the page's promise rejects
// with. It may be called on any thread; hosts marshal it to their loop.
#include <functional>
#include <string>

#include "result.hpp"

namespace tolvard {

using Reply = std::function<void(Result<std::string>)>;

}  // namespace tolvard
