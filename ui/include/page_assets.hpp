#pragma once

#include <string_view>

namespace tolvard::page {

// One file of the built page, carried inside the program.
struct Asset {
  std::string_view path;   // "/index.html", "/assets/index-abc.js"
  std::string_view mime;   // the Content-Type to serve it with
  std::string_view bytes;  // the file's content
};

// The asset at that path, or nullptr when the page has no such file.
const Asset* find_asset(std::string_view path);

}  // namespace tolvard::page
