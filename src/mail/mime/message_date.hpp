#pragma once
// RFC 5322 dates as written: nothing is converted to UTC.
#include <optional>
#include <string>
#include <string_view>

namespace tolvard {

struct MessageDate {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int offset_hours = 0, offset_minutes = 0;
  bool west = false;  // offset lies west of UTC
};

// Lenient: day name optional, seconds optional, two-digit years below 50 are
// 20xx and 50 to 99 19xx, obsolete zone names understood.
std::optional<MessageDate> parse_message_date(std::string_view raw);
// 2026-12-01T08:05:09+08:00; a zero offset (also -0000) gives "Z".
std::string rfc3339_text(const MessageDate& date);

}  // namespace tolvard
