// A folder that cannot be flushed after the new list was renamed into place:
// the save has happened and must be reported as done. This binary replaces
// fsync() for every code linked into it, so it holds nothing else.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <gtest/gtest.h>

#include "accounts_file.hpp"
#include "temp_dir.hpp"

namespace {
std::atomic<bool> fail_folder_flush{false};
}

extern "C" int fsync(int fd) {
  struct stat st {};
  if (fail_folder_flush && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace tolvard::test {
namespace {

TEST(FolderFlush, AFailedFolderFlushAfterTheRenameIsLoggedAndTheSaveCounts) {
  lab::TempDir dir;
  AppDataFolder app{dir / "data"};
  AccountConfig a;
  a.id = a.address = "secret-user@x.cn";
  a.imap_host = a.smtp_host = "x.cn";
  fail_folder_flush = true;
  ::testing::internal::CaptureStderr();
  auto saved = update_accounts(app, [&](std::vector<AccountConfig>& list) -> Result<void> {
    list.push_back(a);
    return {};
  });
  std::string log = ::testing::internal::GetCapturedStderr();
  fail_folder_flush = false;
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(log, "tolvard-mail: the account list was saved, but flushing its folder failed: "
                 "Input/output error (os error 5)\n");
  EXPECT_EQ(load_accounts(app).value(), std::vector<AccountConfig>{a});
}

}  // namespace
}  // namespace tolvard::test
