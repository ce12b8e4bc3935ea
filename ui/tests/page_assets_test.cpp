// The embedded page: every file the built index.html names is carried, with
// the MIME type a strict web view needs for module scripts.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "page_assets.hpp"

namespace {

TEST(PageAssets, CarriesIndexAndEveryFileItNames) {
  const tolvard::page::Asset* index = tolvard::page::find_asset("/index.html");
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->mime, "text/html; charset=utf-8");
  std::string html(index->bytes);
  // The page must name the bridge script, yet the lookup has no such asset, as the next test
  // checks, so the pattern below matches only paths under /assets/.
  EXPECT_NE(html.find("<script src=\"/tolvard-bridge.js\"></script>"), std::string::npos);
  EXPECT_NE(html.find("script-src 'self'"), std::string::npos);

  // The raw string needs its own delimiter because the pattern contains a parenthesis followed by
  // a quote, which would end a plain one. Group 2 is the path.
  std::regex ref(R"re((src|href)="(/assets/[^"]+)")re");
  int found = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), ref); it != std::sregex_iterator(); ++it) {
    std::string path = (*it)[2];
    const tolvard::page::Asset* asset = tolvard::page::find_asset(path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_FALSE(asset->bytes.empty()) << path;
    if (path.ends_with(".js")) EXPECT_EQ(asset->mime, "text/javascript; charset=utf-8");
    if (path.ends_with(".css")) EXPECT_EQ(asset->mime, "text/css; charset=utf-8");
    ++found;
  }
  // Without this count, a page in which the pattern matched nothing would pass the loop unchecked.
  EXPECT_GE(found, 2);
}

TEST(PageAssets, UnknownPathsAreAbsent) {
  // Lookup takes the full path with its leading slash, and "/" does not stand for the index.
  for (const char* path : {"", "/", "index.html", "/tolvard-bridge.js", "/assets/", "/../CMakeLists.txt"}) {
    EXPECT_EQ(tolvard::page::find_asset(path), nullptr) << path;
  }
}

}  // namespace
