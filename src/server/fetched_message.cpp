#include "fetched_message.hpp"

namespace tolvard {

FetchedMessage to_fetched_message(imap::FetchResponse&& response) {
  FetchedMessage m;
  m.sequence = response.sequence;
  m.uid = response.uid;
  if (response.flags) m.flags = std::move(*response.flags);
  for (auto& b : response.bodies) {
    if (b.is_whole_message() && b.data) {
      m.message_text = std::move(*b.data);
      break;
    }
  }
  return m;
}

}  // namespace tolvard
