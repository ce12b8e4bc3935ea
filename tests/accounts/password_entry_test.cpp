// Runs against the throw-away keyring of tests/lab/with-keyring.sh.
#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "password_entry.hpp"

namespace tolvard::test {
namespace {

using ::testing::HasSubstr;

// Gives back what the shell command writes to standard output. Its exit status is dropped, so
// callers judge by the text or by what the command left in the keyring.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

// n counts pieces, not bytes: 171 times a three-byte character makes 513 bytes.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// Follows one entry through its life, ending as it began, with no entry for the address.
TEST(PasswordEntry, SetReadReplaceDelete) {
  const std::string address = "round@x.cn";
  EXPECT_EQ(read_password(address).error(), "读取授权码失败：No matching entry found in secure storage");

  ASSERT_TRUE(save_password(address, SecretString("授权码 one")));
  auto first = read_password(address);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->view(), "授权码 one");

  // The length is given because the text holds a zero byte: 3 + 1 + 5 = 9. Without it the view
  // would end at "two".
  ASSERT_TRUE(save_password(address, SecretString(std::string_view("two\0three", 9))));
  EXPECT_EQ(read_password(address)->view(), std::string_view("two\0three", 9));

  // Another program finds the item by the service, user and target names.
  std::string item = run("secret-tool search --all target round@x.cn.tolvard-mail 2>&1");
  EXPECT_THAT(item, HasSubstr("label = round@x.cn.tolvard-mail"));
  EXPECT_THAT(item, HasSubstr("attribute.service = tolvard-mail"));
  EXPECT_THAT(item, HasSubstr("attribute.user = round@x.cn"));
  // A found item is printed under a heading in square brackets, so a single '[' means the second
  // save replaced the first item.
  EXPECT_EQ(std::count(item.begin(), item.end(), '['), 1) << item;  // replaced, not added

  auto entry = open_password_entry(address);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->target(), "round@x.cn.tolvard-mail");
  ASSERT_TRUE(entry->delete_credential());
  // Deleting twice is reported as a missing entry, not as success, and the entry object can still
  // be used after the first delete.
  EXPECT_EQ(entry->delete_credential().error(), "No matching entry found in secure storage");
  EXPECT_EQ(read_password(address).error(), "读取授权码失败：No matching entry found in secure storage");
}

TEST(PasswordEntry, LimitsAreCheckedBeforeTheStore) {
  const std::string limit_user = "Attribute 'user' is longer than platform limit of 513 chars";
  const std::string limit_password = "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";
  std::string long_address = repeat("a", 503) + "@x.cn";  // 509 bytes
  // The limit counts bytes: 518 is over 513 although the 176 characters would fit.
  std::string too_long = repeat("邮", 171) + "@x.cn";      // 518 bytes, 176 characters
  EXPECT_EQ(open_password_entry(too_long).error(), limit_user);
  EXPECT_EQ(read_password(too_long).error(), "读取授权码失败：" + limit_user);
  EXPECT_EQ(save_password(too_long, SecretString("x")).error(), "保存授权码失败：" + limit_user);

  struct Case {
    std::string password;
    bool fits;
  };
  // The limit of 2560 bytes is 1280 UTF-16 units of two bytes. 1281 letters need 2562 bytes and
  // fail, while 1280 Chinese characters fit although they take 3840 bytes in UTF-8. 640 emoji fill
  // the 1280 units exactly, so one more letter is too much.
  std::vector<Case> cases = {
      {repeat("a", 1280), true},
      {repeat("a", 1281), false},
      {repeat("码", 1280), true},     // three UTF-8 bytes, one UTF-16 unit
      {repeat("😀", 640), true},      // a surrogate pair each
      {repeat("😀", 640) + "a", false},
  };
  for (const auto& c : cases) {
    // The size in bytes differs from case to case, so it names the failing one without printing a
    // long password.
    SCOPED_TRACE(c.password.size());
    auto saved = save_password(long_address, SecretString(c.password));
    if (c.fits) {
      ASSERT_TRUE(saved) << saved.error();
      EXPECT_EQ(read_password(long_address)->view(), c.password);
    } else {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), "保存授权码失败：" + limit_password);
    }
  }
}

TEST(PasswordEntry, StoredBytesThatAreNotUtf8) {
  // The shell's printf turns the octal escapes into the bytes FF and FE, which cannot occur in
  // UTF-8. The attributes must be those the program searches by, or the read would report a
  // missing entry.
  run("printf '\\377\\376' | secret-tool store --label=bad xdg:schema com.tolvard.mail.Password service tolvard-mail"
      " user bin@x.cn target bin@x.cn.tolvard-mail");
  EXPECT_EQ(read_password("bin@x.cn").error(), "读取授权码失败：Data is not UTF-8 encoded");
}

TEST(SecretString, TakesAndWipesTheSource) {
  std::string typed = "s3cret";
  SecretString s = SecretString::take(typed);
  EXPECT_TRUE(typed.empty());
  // Emptying a string does not by itself clear its characters, so the six places that held them
  // are compared with zeros.
  EXPECT_EQ(std::string_view(typed.data(), 6), std::string_view("\0\0\0\0\0\0", 6));
  SecretString moved = std::move(s);
  EXPECT_EQ(moved.view(), "s3cret");
  EXPECT_TRUE(s.empty());
}

}  // namespace
}  // namespace tolvard::test
