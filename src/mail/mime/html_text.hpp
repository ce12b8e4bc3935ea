#pragma once
// The two body conversions users see: HTML to plain text (a small tag and
// word state machine, not a renderer) and plain text to HTML.
#include <string>
#include <string_view>

namespace tolvard {

std::string html_to_text(std::string_view html);
// "<html><body>" + text with CR dropped, LF as "<br/>", '<' as "&lt;" + "</body></html>".
std::string text_to_html(std::string_view text);
// Drops every "<...>" span and any stray '>'; references stay as written.
std::string strip_markup(std::string_view html);

}  // namespace tolvard
