#pragma once
#include <string>
#include <string_view>

#include "mime/parsed_message.hpp"

namespace tolvard {

// The Content-Disposition "filename", else the Content-Type "name", else
// `unnamed`; an attribute present but empty gives the empty name.
inline std::string attachment_name(const MessagePart& part, std::string_view unnamed) {
  if (part.filename) return *part.filename;
  if (part.name) return *part.name;
  return std::string(unnamed);
}

}  // namespace tolvard
