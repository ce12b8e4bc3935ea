// setup_app on real folders: first start, a kept cache, an unreadable
// accounts file (not fatal) and a cache that cannot open (fatal).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app.hpp"
#include "app_data_folder.hpp"

namespace tolvard {
namespace {
namespace fs = std::filesystem;

class SetupApp : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolvard-setup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    folder = root / std::string(app_identifier);
  }
  void TearDown() override { fs::remove_all(root); }
  SetupOptions options() const {
    SetupOptions o;
    o.user_data_dir = root;
    return o;
  }
  fs::path root, folder;
};

Result<std::string> call_sync(App& app, std::string_view command, JsonValue args = JsonValue::object()) {
  std::optional<Result<std::string>> got;
  dispatch_command(app, command, CommandArgs(std::move(args)), [&](Result<std::string> r) { got = std::move(r); });
  return got.value();  // synchronous commands answer before returning
}

TEST_F(SetupApp, FirstStartMakesTheFolderAndAnEmptyCache) {
  auto app = setup_app(options());
  ASSERT_TRUE(app) << app.error();
  EXPECT_TRUE(fs::exists(folder / "cache.db"));
  EXPECT_TRUE((*app)->close_to_tray.on.load());
  EXPECT_TRUE((*app)->watchers->by_account.empty());
  EXPECT_EQ(call_sync(**app, "list_accounts").value(), "[]");
  EXPECT_EQ(call_sync(**app, "cached_folder", {{"accountId", "a"}, {"folder", "inbox"}}).value(), "[]");
}

TEST_F(SetupApp, AnUnreadableAccountsFileIsNotFatal) {
  fs::create_directories(folder);
  std::ofstream(folder / "accounts.json") << "[] x";
  auto app = setup_app(options());
  ASSERT_TRUE(app) << app.error();
  EXPECT_TRUE((*app)->watchers->by_account.empty());
  EXPECT_EQ(call_sync(**app, "list_accounts").error(), "trailing characters at line 1 column 4");
}

TEST_F(SetupApp, ACacheThatCannotOpenIsFatal) {
  fs::create_directories(folder / "cache.db");
  auto app = setup_app(options());
  ASSERT_FALSE(app);
  EXPECT_TRUE(app.error().starts_with("本地缓存错误：")) << app.error();
  EXPECT_EQ(fatal_setup_text("本地缓存错误：x"), "Failed to setup app: error encountered during setup hook: 本地缓存错误：x");
}

}  // namespace
}  // namespace tolvard
