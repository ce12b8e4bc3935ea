#pragma once
// Texts of a task that ended without a result: its body threw (the
// runtime's "panic") or the runtime cancelled it while shutting down.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace tolvard {

// "task {id} panicked with message {quoted}" when the exception carries a
// text (a std::exception's what(), a thrown string), else "task {id} panicked".
std::string panic_text(std::uint64_t task_id, std::exception_ptr error);
std::string cancelled_text(std::uint64_t task_id);
// The message in double quotes, with \" \\ \t \r \n \0 and \u{..} for
// other characters that do not print.
std::string quote_panic_message(std::string_view message);

}  // namespace tolvard
