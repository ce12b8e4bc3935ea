/*
 * Answers page paths from assets compiled into the program or, in a build without them, from one
 * fixed page.
 */
#include "page_files.hpp"

#ifdef TOLVARD_HAVE_PAGE_ASSETS
#include "page_assets.hpp"
#endif

namespace tolvard::headless {

PageLookup page_files() {
  return [](std::string_view path) -> std::optional<PageFile> {
#ifdef TOLVARD_HAVE_PAGE_ASSETS
    const page::Asset* asset = page::find_asset(path);
    // Retries without the leading slash: "/index.html" is looked up as given, then as
    // "index.html".
    if (!asset && path.starts_with('/')) asset = page::find_asset(path.substr(1));
    if (!asset) return std::nullopt;
    return PageFile{asset->mime, asset->bytes};
#else
    // Static because the returned PageFile only views these bytes.
    static constexpr std::string_view placeholder =
        "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>Tolvard Mail</title>"
        "<script src=\"/tolvard-bridge.js\"></script></head><body>Tolvard Mail</body></html>";
    if (path == "/index.html") return PageFile{"text/html", placeholder};
    return std::nullopt;
#endif
  };
}

}  // namespace tolvard::headless
