#pragma once
// A FETCH of whole messages whose conversion overlaps the transfer: each
// response is converted on a worker thread as soon as it has arrived, while
// the next ones are still being read.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "imap/imap_session.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

// Starts the FETCH (session.fetch_each or uid_fetch_each) with the sink it is given.
using FetchCall = std::function<Result<void>(const ImapSession::FetchSink&)>;

// What the converted items may hold in all (their texts); a server that
// sends message after message fails the FETCH here instead of filling the
// memory. Attachments are not kept, so a folder of large mail stays far below.
inline constexpr std::size_t kMaxConvertedBytes = 256u << 20;

// The MailItems of the responses in the order the server sent them, those
// that convert to nothing left out; or the FETCH's error text.
Result<std::vector<MailItem>> fetch_and_convert(const FetchCall& fetch, std::string_view folder_key,
                                                std::size_t max_converted_bytes = kMaxConvertedBytes);

}  // namespace tolvard
