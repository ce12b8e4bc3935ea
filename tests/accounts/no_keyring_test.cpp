// Run with no Secret Service reachable: on a private bus where nobody
// serves it, and with no session bus at all (see CMakeLists.txt).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "password_entry.hpp"

namespace tolvard::test {
namespace {

using ::testing::StartsWith;

TEST(NoSecretService, EveryOperationSaysStorageIsUnreachable) {
  const std::string unreachable = "Couldn't access platform secure storage: ";
  auto saved = save_password("a@x.cn", SecretString("pw"));
  ASSERT_FALSE(saved);
  EXPECT_THAT(saved.error(), StartsWith("保存授权码失败：" + unreachable));
  auto read = read_password("a@x.cn");
  ASSERT_FALSE(read);
  EXPECT_THAT(read.error(), StartsWith("读取授权码失败：" + unreachable));
  auto entry = open_password_entry("a@x.cn");
  ASSERT_TRUE(entry);
  EXPECT_THAT(entry->delete_credential().error(), StartsWith(unreachable));
  // The limits are still checked first, without the store.
  EXPECT_EQ(read_password(std::string(600, 'a')).error(),
            "读取授权码失败：Attribute 'user' is longer than platform limit of 513 chars");
}

}  // namespace
}  // namespace tolvard::test
