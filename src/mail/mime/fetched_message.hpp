#pragma once
// What the IMAP client hands over for one FETCH response.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvard {

struct FetchedMessage {
  std::uint32_t sequence = 0;          // message sequence number of the response
  std::optional<std::uint32_t> uid;    // the UID data item, when present
  std::vector<std::string> flags;      // FLAGS as written, e.g. "\\Seen"; empty when absent
  // The data of the first BODY[] (no section specifier) or RFC822 item that
  // carries data; nullopt when there is none or it was NIL.
  std::optional<std::string> message_text;
};

}  // namespace tolvard
