#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session
// bus. Failures (no bus, no server) are dropped: a notification is a hint.
#include <string>
#include <string_view>
#include <vector>

namespace tolvard::shell {

// The body as the server should get it: servers that advertise "body-markup"
// parse it as markup, so it is escaped exactly for them.
std::string notification_body_for(std::string_view body, const std::vector<std::string>& capabilities);

void show_desktop_notification(std::string_view title, std::string_view body);

}  // namespace tolvard::shell
