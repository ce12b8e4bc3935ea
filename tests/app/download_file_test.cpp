// Saving attachments: the safe name, the numbered names, exclusive creation
// and the Downloads folder lookup, on real files in a private folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "download_file.hpp"

namespace tolvard {
namespace {
namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DownloadFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolvard-dl-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(SafeFileName, ReplacesOnlyTheReservedCharacters) {
  EXPECT_EQ(safe_file_name("a/b:c?.txt"), "a_b_c_.txt");
  EXPECT_EQ(safe_file_name(R"(\*"<>|)"), "______");
  EXPECT_EQ(safe_file_name(std::string("x\0y", 3)), "x_y");
  EXPECT_EQ(safe_file_name("报告 v1.2\t.pdf"), "报告 v1.2\t.pdf");
  EXPECT_EQ(safe_file_name(""), "");
}

TEST(DownloadCandidate, NumbersBeforeTheLastExtension) {
  struct Case {
    std::string name;
    std::uint64_t n;
    std::string want;
  } cases[] = {
      {"report.pdf", 0, "report.pdf"},     {"report.pdf", 2, "report (2).pdf"},
      {"README", 1, "README (1)"},         {".profile", 1, ".profile (1)"},
      {"archive.tar.gz", 1, "archive.tar (1).gz"}, {"notes.", 1, "notes (1)."},
      {"", 1, "附件 (1)"},                  {".", 3, "附件 (3)"},
      {"..", 1, "附件 (1)"},                {"..a", 1, ". (1).a"},
  };
  for (auto& c : cases) EXPECT_EQ(download_candidate(c.name, c.n), c.want) << c.name;
}

TEST_F(DownloadFolder, TakenNamesAreSkippedAndNothingExistingIsTouched) {
  std::ofstream(dir / "report.pdf") << "old";
  fs::create_directory(dir / "report (1).pdf");
  fs::create_symlink(dir / "target", dir / "report (2).pdf");  // dangling: still taken
  auto saved = save_new_download(dir, "report.pdf", "new");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, dir / "report (3).pdf");
  EXPECT_EQ(read_file(*saved), "new");
  EXPECT_EQ(read_file(dir / "report.pdf"), "old");
  EXPECT_FALSE(fs::exists(dir / "target"));

  auto unnamed = save_new_download(dir, "", "x");
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(*unnamed, dir / "附件 (1)");
}

TEST_F(DownloadFolder, SavesAtTheSameMomentNeverOverwriteEachOther) {
  constexpr int kSaves = 16;
  std::vector<std::thread> threads;
  std::vector<Result<fs::path>> results(kSaves);
  for (int i = 0; i < kSaves; ++i) {
    threads.emplace_back([&, i] { results[i] = save_new_download(dir, "same.txt", std::string(4096, 'a' + i)); });
  }
  for (auto& t : threads) t.join();
  std::set<fs::path> paths;
  for (int i = 0; i < kSaves; ++i) {
    ASSERT_TRUE(results[i]) << results[i].error();
    EXPECT_EQ(read_file(*results[i]), std::string(4096, 'a' + i));
    paths.insert(*results[i]);
  }
  EXPECT_EQ(paths.size(), static_cast<std::size_t>(kSaves));
}

TEST_F(DownloadFolder, AFolderThatCannotBeWrittenGivesTheSaveText) {
  auto saved = save_new_download(dir / "missing", "a.txt", "x");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "保存附件失败：No such file or directory (os error 2)");
}

TEST_F(DownloadFolder, DownloadsFolderComesFromUserDirsOrHome) {
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  EXPECT_EQ(downloads_folder().error(), "unknown path");  // nothing configured, no ~/Downloads
  fs::create_directory(dir / "Downloads");
  EXPECT_EQ(downloads_folder().value(), dir / "Downloads");
  fs::create_directories(dir / "config");
  std::ofstream(dir / "config" / "user-dirs.dirs") << "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n";
  EXPECT_EQ(downloads_folder().error(), "unknown path");  // configured but missing: never created
  EXPECT_FALSE(fs::exists(dir / "下载"));
  fs::create_directory(dir / "下载");
  EXPECT_EQ(downloads_folder().value(), dir / "下载");
}

}  // namespace
}  // namespace tolvard
