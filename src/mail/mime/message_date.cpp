/*
 * Reads a mail date by cutting the header into tokens and taking them by position: optional day
 * name, day and month in either order, year, time, zone. The first token that does not fit ends
 * the parse with nothing, except the zone, which falls back to UTC. Clock time and offset are kept
 * as written, so the formatter only prints the fields and does no date arithmetic.
 */
#include "mime/message_date.hpp"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <vector>

namespace tolvard {
namespace {

// Splits at blanks, commas and line breaks and drops comments, which may nest: "Tue, 1 Dec 2026
// 08:05:09 +0800 (CST)" gives Tue, 1, Dec, 2026, 08:05:09 and +0800. No token is ever empty, which
// lets `read_zone` look at the first character unchecked.
std::vector<std::string> date_tokens(std::string_view raw) {
  std::vector<std::string> tokens;
  std::string current;
  int comment = 0;
  for (char c : raw) {
    if (c == '(') ++comment;
    else if (c == ')' && comment > 0) --comment;
    if (comment > 0 || c == ')' || c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') {
      // A moved-from string has no guaranteed value, so it is cleared before reuse.
      if (!current.empty()) tokens.push_back(std::move(current)), current.clear();
      continue;
    }
    current += c;
  }
  if (!current.empty()) tokens.push_back(std::move(current));
  return tokens;
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Compares the first three letters in any case, so "Dec" and "DECEMBER" both give 12; 0 means no
// month.
int month_number(std::string_view s) {
  static constexpr std::array<std::string_view, 12> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                             "jul", "aug", "sep", "oct", "nov", "dec"};
  if (s.size() < 3) return 0;
  std::string head;
  for (char c : s.substr(0, 3)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == head) return static_cast<int>(i) + 1;
  return 0;
}

// Zone: +hhmm / -hhmm, or an obsolete name.
bool read_zone(std::string_view s, MessageDate& d) {
  if ((s[0] == '+' || s[0] == '-') && s.size() == 5 && all_digits(s.substr(1))) {
    // The sign is stored apart from the hours because "-0030" has zero hours and would otherwise
    // lose it.
    d.west = s[0] == '-';
    d.offset_hours = std::stoi(std::string(s.substr(1, 2)));
    d.offset_minutes = std::stoi(std::string(s.substr(3, 2)));
    return true;
  }
  std::string name;
  for (char c : s) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Zone {
    std::string_view name;
    int hours;
  };
  static constexpr std::array<Zone, 11> zones = {{{"UT", 0}, {"UTC", 0}, {"GMT", 0}, {"Z", 0}, {"EST", -5},
                                                  {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"MST", -7},
                                                  {"MDT", -6}, {"PST", -8}}};
  for (const auto& z : zones)
    if (z.name == name) {
      // The table holds signed hours while the date holds a magnitude and a side: EST, -5, becomes
      // 5 hours west.
      d.west = z.hours < 0;
      d.offset_hours = z.hours < 0 ? -z.hours : z.hours;
      return true;
    }
  if (name == "PDT") {
    d.west = true;
    d.offset_hours = 7;
    return true;
  }
  return false;
}

}  // namespace

std::optional<MessageDate> parse_message_date(std::string_view raw) {
  std::vector<std::string> t = date_tokens(raw);
  std::size_t i = 0;
  // Skip a day name.
  if (i < t.size() && !all_digits(t[i]) && month_number(t[i]) == 0) ++i;
  MessageDate d;
  // Day, month and year must all be there before they are indexed below.
  if (i + 3 > t.size()) return std::nullopt;
  // "1 Dec 2026" or, as some senders write, "Dec 1 2026". A day has at most
  // two digits; a longer run would not even fit an int.
  const auto is_day = [](const std::string& s) { return all_digits(s) && s.size() <= 2; };
  if (is_day(t[i]) && month_number(t[i + 1]) != 0) {
    d.day = std::stoi(t[i]);
    d.month = month_number(t[i + 1]);
  } else if (month_number(t[i]) != 0 && is_day(t[i + 1])) {
    d.month = month_number(t[i]);
    d.day = std::stoi(t[i + 1]);
  } else {
    return std::nullopt;
  }
  // Four digits at most also keeps `std::stoi` from throwing on a long run.
  if (!all_digits(t[i + 2]) || t[i + 2].size() > 4) return std::nullopt;
  d.year = std::stoi(t[i + 2]);
  // The number of digits decides, not the value: "49" gives 2049, "50" gives 1950, "126" gives
  // 2026, and "0026" stays 26.
  if (t[i + 2].size() <= 2) d.year += d.year < 50 ? 2000 : 1900;
  else if (t[i + 2].size() == 3) d.year += 1900;
  i += 3;
  if (i >= t.size()) return std::nullopt;
  // hh:mm[:ss]
  const std::string& time = t[i++];
  int parts[3] = {0, 0, 0};
  int count = 0;
  std::size_t start = 0;
  while (count < 3) {
    const std::size_t colon = time.find(':', start);
    const std::string piece = time.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty piece fails too, so "08::09" and "08:05:" are rejected.
    if (!all_digits(piece) || piece.size() > 2) return std::nullopt;
    parts[count++] = std::stoi(piece);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // A lone hour is not a time; with "08:05" the seconds stay 0.
  if (count < 2) return std::nullopt;
  d.hour = parts[0];
  d.minute = parts[1];
  d.second = parts[2];
  // Second 60 is let through for leap seconds.
  if (d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 || d.second > 60) return std::nullopt;
  // A missing or unreadable zone reads as UTC (RFC 5322 obsolete syntax: -0000).
  if (i < t.size() && !read_zone(t[i], d)) {
    d.offset_hours = d.offset_minutes = 0;
    d.west = false;
  }
  return d;
}

std::string rfc3339_text(const MessageDate& d) {
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", d.year, d.month, d.day, d.hour, d.minute, d.second);
  if (d.offset_hours == 0 && d.offset_minutes == 0) return out + "Z";
  // West, 3 hours and 30 minutes print as "-03:30".
  return out + fmt::format("{}{:02}:{:02}", d.west ? '-' : '+', d.offset_hours, d.offset_minutes);
}

}  // namespace tolvard
