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

// The MailItems of the responses in the order the server sent them, those
// that convert to nothing left out; or the FETCH's error text. A FETCH that
// asked for `wanted` messages takes twice as many message texts and 16 more,
// so that the repeats of a faulty server still come through, while one that
// sends message after message ends instead of filling the memory. A single
// message may be of any size the reader allows.
Result<std::vector<MailItem>> fetch_and_convert(const FetchCall& fetch, std::string_view folder_key,
                                                std::size_t wanted);

}  // namespace tolvard
