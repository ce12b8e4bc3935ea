#pragma once
// A private folder for one test, removed with everything in it when the test
// ends. Lives under $TMPDIR (else /tmp) with a unique name, so tests can run
// in parallel.
#include <filesystem>

namespace tolvard::lab {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace tolvard::lab
