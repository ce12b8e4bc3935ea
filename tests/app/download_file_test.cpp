// Saving attachments: the safe name, the numbered names, exclusive creation
// and the Downloads folder lookup, on real files in a private folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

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

// A file that cannot be opened reads as an empty string, so comparing with non-empty content also
// proves that the file exists.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh folder, so names taken in one test cannot shift the numbers expected in
// another.
class DownloadFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so it needs a mutable string, which then holds
    // the real path.
    std::string pattern = (fs::temp_directory_path() / "tolvard-dl-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST(SafeFileName, ReplacesReservedAndControlCharacters) {
  // One underscore stands for one character, not one byte: U+202E takes three bytes and still
  // becomes a single "_". The name with a NUL is given its length of 3, since a plain literal
  // would end at "x".
  struct Case {
    std::string name, want;
  } cases[] = {
      {"a/b:c?.txt", "a_b_c_.txt"},
      {R"(\*"<>|)", "______"},
      {std::string("x\0y", 3), "x_y"},
      {"报告 v1.2\t.pdf", "报告 v1.2_.pdf"},
      {"\x1b[31mred\x07\n.txt", "_[31mred__.txt"},
      {"del\x7f.txt", "del_.txt"},
      {"c1\xc2\x80\xc2\x9f.txt", "c1__.txt"},
      {"invoice\xe2\x80\xaetxt.exe", "invoice_txt.exe"},  // U+202E
      {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9x", "___x"},  // U+202A, U+2066, U+2069
      // Neighbours of the ranges stay: U+00A0, U+2029, U+202F, U+2065, U+206A.
      {"\xc2\xa0\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa", "\xc2\xa0\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(safe_file_name(c.name), c.want) << c.name;
}

TEST(DownloadCandidate, LongNamesKeepTheirExtensionAndWholeCharacters) {
  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += "报";  // 300 bytes
  const std::string name = chinese + ".pdf";
  // The three numbers leave different remainders. With 0, ".pdf" leaves 251 bytes, room for 83
  // characters, 253 in all. With 1, " (1).pdf" leaves 247, so 82 characters and 254 in all. With
  // 12345 the suffix takes 12 bytes and 81 characters fill the 255 exactly.
  for (std::uint64_t n : {0, 1, 12345}) {
    std::string got = download_candidate(name, n);
    EXPECT_LE(got.size(), 255u) << n;
    EXPECT_GE(got.size(), 253u) << n;  // cut at most one 3-byte character short
    EXPECT_TRUE(got.ends_with(n == 0 ? std::string(".pdf") : fmt::format(" ({}).pdf", n))) << got;
    EXPECT_TRUE(got.starts_with("报报")) << got;
    // The stem ends where the suffix begins. Its characters are three bytes each, so any other
    // remainder means one was cut in the middle.
    std::string stem = got.substr(0, got.find(n == 0 ? "." : " ("));
    EXPECT_EQ(stem.size() % 3, 0u) << got;  // no character split
  }
  // 255 bytes is still allowed, so a name of exactly that length comes back unchanged.
  EXPECT_EQ(download_candidate(std::string(255, 'a'), 0), std::string(255, 'a'));
  // An extension too long to keep is cut like the rest of the name.
  EXPECT_EQ(download_candidate("a." + std::string(300, 'b'), 1), "a." + std::string(249, 'b') + " (1)");
}

// The name is 90 * 3 + 4 = 274 bytes, too long for a usual file system. Both saves shorten it to
// the same stem, so the second must also fit its number within the limit.
TEST_F(DownloadFolder, AVeryLongNameIsSaved) {
  std::string name;
  for (int i = 0; i < 90; ++i) name += "报";
  name += ".txt";
  auto first = save_new_download(dir, name, "a");
  ASSERT_TRUE(first) << first.error();
  auto second = save_new_download(dir, name, "b");
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(*first, *second);
  EXPECT_EQ(read_file(*second), "b");
  EXPECT_TRUE(second->filename().string().ends_with(" (1).txt"));
}

TEST(DownloadCandidate, NumbersBeforeTheLastExtension) {
  // Number 0 means the plain name. A leading dot does not start an extension, so ".profile" is
  // numbered at its end, while "..a" splits at its second dot. Empty names and names of one or two
  // dots cannot be file names and are replaced.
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

// A file, a folder and a dangling link occupy candidates 0, 1 and 2, so 3 is the first free one.
TEST_F(DownloadFolder, TakenNamesAreSkippedAndNothingExistingIsTouched) {
  std::ofstream(dir / "report.pdf") << "old";
  fs::create_directory(dir / "report (1).pdf");
  fs::create_symlink(dir / "target", dir / "report (2).pdf");  // dangling: still taken
  auto saved = save_new_download(dir, "report.pdf", "new");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, dir / "report (3).pdf");
  EXPECT_EQ(read_file(*saved), "new");
  EXPECT_EQ(read_file(dir / "report.pdf"), "old");
  // Creating through the dangling link would have made its target, so the missing target shows the
  // link was not followed.
  EXPECT_FALSE(fs::exists(dir / "target"));

  auto unnamed = save_new_download(dir, "", "x");
  ASSERT_TRUE(unnamed);
  // An unnamed attachment starts at 1 even though nothing else here has that name.
  EXPECT_EQ(*unnamed, dir / "附件 (1)");
}

TEST_F(DownloadFolder, SavesAtTheSameMomentNeverOverwriteEachOther) {
  constexpr int kSaves = 16;
  std::vector<std::thread> threads;
  std::vector<Result<fs::path>> results(kSaves);
  for (int i = 0; i < kSaves; ++i) {
    // i is captured by value because the loop moves on while the thread runs. Each thread writes
    // only its own slot, so results needs no lock, and its own letter, 'a' to 'p', so mixed
    // content would show.
    threads.emplace_back([&, i] { results[i] = save_new_download(dir, "same.txt", std::string(4096, 'a' + i)); });
  }
  for (auto& t : threads) t.join();
  std::set<fs::path> paths;
  for (int i = 0; i < kSaves; ++i) {
    ASSERT_TRUE(results[i]) << results[i].error();
    EXPECT_EQ(read_file(*results[i]), std::string(4096, 'a' + i));
    paths.insert(*results[i]);
  }
  // The set drops duplicates, so two saves that returned the same path would make it smaller than
  // 16.
  EXPECT_EQ(paths.size(), static_cast<std::size_t>(kSaves));
}

TEST_F(DownloadFolder, AFolderThatCannotBeWrittenGivesTheSaveText) {
  auto saved = save_new_download(dir / "missing", "a.txt", "x");
  ASSERT_FALSE(saved);
  // The missing folder is not created; the system's error text follows a fixed prefix.
  EXPECT_EQ(saved.error(), "保存附件失败：No such file or directory (os error 2)");
}

TEST_F(DownloadFolder, DownloadsFolderComesFromUserDirsOrHomeAndIsCreated) {
  // Both variables point into the private folder, so the lookup cannot reach the real user's
  // settings or downloads.
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  // The mask is pinned so that the 0755 checked below does not depend on the environment the test
  // was started from.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(downloads_folder().value(), dir / "Downloads");  // nothing configured: ~/Downloads, made
  struct stat st {};
  ASSERT_EQ(::stat((dir / "Downloads").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  fs::create_directories(dir / "config");
  // The lookup has to skip the comment, expand $HOME and create both missing levels of the path.
  std::ofstream(dir / "config" / "user-dirs.dirs") << "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/文件/下载\"\n";
  EXPECT_EQ(downloads_folder().value(), dir / "文件" / "下载");
  EXPECT_TRUE(fs::is_directory(dir / "文件" / "下载"));
  EXPECT_EQ(downloads_folder().value(), dir / "文件" / "下载");  // existing: used as it is

  // Outside the home folder nothing is created.
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/../outside-" << ::getpid() << "\"\n";
  // The value starts with $HOME but climbs out of it, so comparing prefixes alone would accept it.
  // The process id keeps the name from clashing with a real folder.
  EXPECT_EQ(downloads_folder().error(), "unknown path");
  EXPECT_FALSE(fs::exists(dir.parent_path() / fmt::format("outside-{}", ::getpid())));

  // A file where the folder should be cannot become one.
  std::ofstream(dir / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/taken\"\n";
  std::ofstream(dir / "taken") << "x";
  EXPECT_EQ(downloads_folder().error(), "unknown path");

  // A home that does not exist is not made either.
  setenv("HOME", (dir / "gone").c_str(), 1);
  // The settings still say $HOME/taken, which now lies under the missing home.
  EXPECT_EQ(downloads_folder().error(), "unknown path");
  EXPECT_FALSE(fs::exists(dir / "gone"));
  ::umask(mask);
}

}  // namespace
}  // namespace tolvard
