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

// How many message texts a FETCH asking for `wanted` messages takes: twice
// as many and some, so that the repeats of a faulty server still come
// through, while a server that sends message after message ends the FETCH
// instead of filling the memory. A single message may be of any size the
// reader allows; a folder of large mail is never refused for its size.
std::size_t max_fetched_messages(std::size_t wanted);

// The MailItems of the responses in the order the server sent them, those
// that convert to nothing left out; or the FETCH's error text.
Result<std::vector<MailItem>> fetch_and_convert(const FetchCall& fetch, std::string_view folder_key,
                                                std::size_t wanted);

}  // namespace tolvard
