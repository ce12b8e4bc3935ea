#include "page_files.hpp"

#ifdef TOLVARD_HAVE_PAGE_ASSETS
#include "page_assets.hpp"
#endif

namespace tolvard::shell {

#ifdef TOLVARD_HAVE_PAGE_ASSETS

std::optional<PageFile> find_page_file(std::string_view path) {
  const page::Asset* asset = page::find_asset(path);
  if (!asset && path.starts_with('/')) asset = page::find_asset(path.substr(1));
  if (!asset) return std::nullopt;
  return PageFile{asset->mime, asset->bytes};
}

#else

namespace {
constexpr std::string_view placeholder = R"HTML(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>Tolvard Mail</title>
<script src="/tolvard-bridge.js"></script></head>
<body style="font-family: sans-serif; display: grid; place-items: center; height: 100vh; margin: 0">
<p>界面尚未构建：请先在 ui/ 中构建页面，再重新编译。</p></body></html>
)HTML";
}  // namespace

std::optional<PageFile> find_page_file(std::string_view path) {
  if (path == "/index.html") return PageFile{"text/html", placeholder};
  return std::nullopt;
}

#endif

}  // namespace tolvard::shell
