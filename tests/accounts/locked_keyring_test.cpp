// Runs against the throw-away keyring of tests/lab/with-keyring.sh, which it
// leaves locked: it has a program of its own.
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "password_entry.hpp"

namespace tolvard::test {
namespace {

TEST(PasswordEntry, LockedKeyringThatCannotBeUnlocked) {
  ASSERT_TRUE(save_password("locked@x.cn", SecretString("pw")));
  ASSERT_EQ(std::system("gdbus call --session -d org.freedesktop.secrets -o /org/freedesktop/secrets"
                        " -m org.freedesktop.Secret.Service.Lock \"['/org/freedesktop/secrets/collection/login']\""
                        " >/dev/null"),
            0);
  auto read = read_password("locked@x.cn");
  ASSERT_FALSE(read);
  EXPECT_THAT(read.error(), ::testing::StartsWith("读取授权码失败：Couldn't access platform secure storage: "));
  auto saved = save_password("locked@x.cn", SecretString("new"));
  ASSERT_FALSE(saved);
  EXPECT_THAT(saved.error(), ::testing::StartsWith("保存授权码失败：Couldn't access platform secure storage: "));
}

}  // namespace
}  // namespace tolvard::test
