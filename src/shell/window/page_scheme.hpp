#pragma once
// The app's own scheme: app://main/ serves the embedded page and nothing else.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace tolvard::shell {

inline constexpr std::string_view app_scheme = "app";
inline constexpr std::string_view app_origin = "app://main";
inline constexpr std::string_view app_entry_uri = "app://main/index.html";

struct PageFile {
  std::string_view mime;
  std::string_view bytes;  // lives as long as the program
};

// Finds one of the page's files by its absolute path ("/index.html").
using PageLookup = std::function<std::optional<PageFile>(std::string_view path)>;

// Scripts only from the app's scheme; styles from it and inline (the page's
// components and the mail bodies in its frame use style attributes); images
// may be remote because the page's mail frame decides on remote images with
// its own, stricter policy.
inline constexpr const char* content_security_policy =
    "default-src 'none'; script-src app:; style-src app: 'unsafe-inline'; "
    "img-src app: data: blob: http: https:; font-src app: data:; connect-src app:; media-src app: data:; "
    "frame-src app: about:; child-src app: about:; object-src 'none'; base-uri 'none'; form-action 'none'";

// The MIME type sent for a file: text types get an explicit UTF-8 charset.
std::string response_content_type(std::string_view mime);

// Maps a request URI to the page path it names: "/" for app://main/ becomes
// "/index.html"; none for another host or scheme.
std::optional<std::string> page_path_of(std::string_view uri);

void register_page_scheme(WebKitWebContext* context, PageLookup lookup);

}  // namespace tolvard::shell
