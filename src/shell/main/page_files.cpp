/*
 * Passes the path unchanged to the embedded asset lookup; no match gives nullopt.
 */
#include "page_files.hpp"

#include "page_assets.hpp"

namespace tolvard::shell {

std::optional<PageFile> find_page_file(std::string_view path) {
  const page::Asset* asset = page::find_asset(path);
  if (!asset) return std::nullopt;
  return PageFile{asset->mime, asset->bytes};
}

}  // namespace tolvard::shell
