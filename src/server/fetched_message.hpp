#pragma once
#include "imap/response.hpp"
#include "mime/fetched_message.hpp"

namespace tolvard {

// What the message conversion needs of one FETCH response; the message
// text is moved out of the response.
FetchedMessage to_fetched_message(imap::FetchResponse&& response);

}  // namespace tolvard
