/*
 * Answers requests for the app's own scheme from memory. Registration hands WebKit a heap copy of
 * the lookup; each request then has its URI reduced to a path, the path looked up, and the bytes
 * sent with their type and security headers. A URI that names no path and a path the lookup does
 * not know both end in the same not-found error.
 */
#include "page_scheme.hpp"

#include <libsoup/soup.h>

#include <memory>

namespace tolvard::shell {
namespace {

// The bridge is injected as user scripts (see bridge_scripts.hpp); the page
// still loads this file so that one index.html serves both hosts.
constexpr std::string_view bridge_file = "// The window injects the bridge before the page's scripts run.\n";

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The stream gets no free function and does not copy the bytes, so they must outlive the response.
// Both sources satisfy this: the bridge text is a constant and a PageFile's bytes last as long as
// the program.
void serve(WebKitURISchemeRequest* request, std::string_view mime, std::string_view bytes) {
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes.size()));
  // WebKit compares the type with its strict lists (style sheets, module
  // scripts) as given: it gets the bare type, the header keeps the charset.
  std::string type = response_content_type(mime);
  // "text/css; charset=utf-8" becomes "text/css"; with no semicolon, find returns npos and substr
  // keeps the whole string.
  std::string essence = type.substr(0, type.find(';'));
  webkit_uri_scheme_response_set_content_type(response, essence.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void handle_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& lookup = *static_cast<PageLookup*>(data);
  std::optional<std::string> path = page_path_of(webkit_uri_scheme_request_get_uri(request));
  if (!path) return finish_not_found(request);
  // Tested before the lookup, so a page file with this path would never be served.
  if (*path == "/tolvard-bridge.js") return serve(request, "text/javascript", bridge_file);
  std::optional<PageFile> file = lookup(*path);
  if (!file) return finish_not_found(request);
  serve(request, file->mime, file->bytes);
}

}  // namespace

// "text/css" becomes "text/css; charset=utf-8", while "image/png" and a type that already names a
// charset come back unchanged.
std::string response_content_type(std::string_view mime) {
  std::string type(mime);
  bool textual = type.starts_with("text/") || type == "application/json" || type == "image/svg+xml" ||
                 type == "application/javascript";
  if (textual && type.find("charset") == std::string::npos) type += "; charset=utf-8";
  return type;
}

std::optional<std::string> page_path_of(std::string_view uri) {
  constexpr std::string_view prefix = "app://main/";
  if (!uri.starts_with(prefix)) return std::nullopt;
  // The prefix is 11 characters long; skipping only 10 keeps the leading slash that lookup paths
  // start with.
  std::string_view rest = uri.substr(prefix.size() - 1);
  // "/a.js?v=1" becomes "/a.js". Cutting before the checks below means that a percent sign in the
  // query does not refuse the file, and that "/?x" still leads to the index page.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest == "/") return std::string("/index.html");
  // Percent escapes and dot segments name nothing the page ships.
  if (rest.find('%') != std::string_view::npos || rest.find("/.") != std::string_view::npos) return std::nullopt;
  return std::string(rest);
}

void register_page_scheme(WebKitWebContext* context, PageLookup lookup) {
  // WebKit keeps only a raw pointer for its callback, so the lookup lives on the heap and the
  // destroy function passed below deletes it.
  auto* held = new PageLookup(std::move(lookup));
  webkit_web_context_register_uri_scheme(
      context, std::string(app_scheme).c_str(), handle_request, held,
      [](gpointer p) { delete static_cast<PageLookup*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Marking the scheme as secure keeps WebKit from treating the page's own files as insecure
  // content.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(app_scheme).c_str());
}

}  // namespace tolvard::shell
