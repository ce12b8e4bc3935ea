// Showing a saved file asks the desktop's file manager over D-Bus (here a
// stand-in on the test's private bus) with the file's URI.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "download_file.hpp"
#include "lab_dir.hpp"
#include "lab_process.hpp"

namespace tolvard {
namespace {
namespace fs = std::filesystem;

TEST(ShowInFolder, CallsShowItemsWithTheFileUri) {
  lab::LabDir dir("show-in-folder");
  fs::path record = dir / "calls";
  lab::LabProcess manager({"/usr/bin/python3", FAKE_FILE_MANAGER, record.string()}, dir / "manager.log");
  for (int i = 0; i < 200 && !fs::exists(record.string() + ".ready"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(record.string() + ".ready")) << lab::read_file(dir / "manager.log");

  fs::path file = dir / "季度 报告#1.pdf";
  lab::write_file(file, "x");
  show_in_folder(file);  // returns at once
  for (int i = 0; i < 200 && lab::read_file(record).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::string uri = "file://" + dir.path().string() + "/%E5%AD%A3%E5%BA%A6%20%E6%8A%A5%E5%91%8A%231.pdf\n";
  EXPECT_EQ(lab::read_file(record), uri);
}

}  // namespace
}  // namespace tolvard
