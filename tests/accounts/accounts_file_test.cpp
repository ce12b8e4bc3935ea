/*
 * Checks how the account list is read, written and changed on disk, with a temporary folder for
 * each test. The tests go through load_accounts, list_accounts, save_accounts and update_accounts,
 * then look at the result directly: the bytes of the file, its mode and what else lies beside it.
 * The fixture's write() puts raw text where the list belongs, so broken lists can be tried as
 * well. The last test changes one list from several threads at once.
 */
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounts_file.hpp"
#include "account_commands.hpp"
#include "temp_dir.hpp"

namespace tolvard::test {
namespace {

namespace fs = std::filesystem;

AccountConfig account(std::string id, std::string address = "") {
  AccountConfig a;
  a.id = id;
  a.name = "工作";
  a.address = address.empty() ? id : address;
  a.imap_host = "imap.example.com";
  a.imap_port = 993;
  a.smtp_host = "smtp.example.com";
  a.smtp_port = 465;
  return a;
}

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps the nine permission bits and drops the file type. The struct starts zeroed, so a failed
// stat gives 0, which matches none of the expected modes.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// The order of the members matters: app, folder and file are built from dir, which must come
// first. The "data" folder is not made here, so a test can see the program create it.
class AccountsFile : public ::testing::Test {
 protected:
  lab::TempDir dir;
  AppDataFolder app{dir / "data"};
  fs::path folder = dir / "data" / "com.tolvard.mail";
  fs::path file = folder / "accounts.json";

  // Bypasses save_accounts, so the text may be anything; an existing file is replaced.
  void write(std::string_view text) {
    fs::create_directories(folder);
    std::ofstream(file, std::ios::binary) << text;
  }
};

// Reading is enough to create the folder and its parent, both open to the owner alone, but it does
// not create the list file.
TEST_F(AccountsFile, MissingFileIsAnEmptyListAndCreatesPrivateFolder) {
  auto listed = list_accounts(app);
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(*listed, "[]");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(dir / "data"), 0700u);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(AccountsFile, WritesThePrettyFormPrivatelyAndReadsItBack) {
  ASSERT_TRUE(save_accounts(app, {}));
  EXPECT_EQ(read_file(file), "[]");

  AccountConfig quoted = account("b@x.cn");
  quoted.name = "引号\"与\\反斜杠";
  quoted.save_sent_copy = true;
  ASSERT_TRUE(save_accounts(app, {account("a@x.cn"), quoted}));
  EXPECT_EQ(read_file(file),
            "[\n"
            "  {\n"
            "    \"id\": \"a@x.cn\",\n"
            "    \"name\": \"工作\",\n"
            "    \"address\": \"a@x.cn\",\n"
            "    \"imap_host\": \"imap.example.com\",\n"
            "    \"imap_port\": 993,\n"
            "    \"smtp_host\": \"smtp.example.com\",\n"
            "    \"smtp_port\": 465,\n"
            "    \"save_sent_copy\": false\n"
            "  },\n"
            "  {\n"
            "    \"id\": \"b@x.cn\",\n"
            "    \"name\": \"引号\\\"与\\\\反斜杠\",\n"
            "    \"address\": \"b@x.cn\",\n"
            "    \"imap_host\": \"imap.example.com\",\n"
            "    \"imap_port\": 993,\n"
            "    \"smtp_host\": \"smtp.example.com\",\n"
            "    \"smtp_port\": 465,\n"
            "    \"save_sent_copy\": true\n"
            "  }\n"
            "]");
  EXPECT_EQ(mode_of(file), 0600u);
  auto loaded = load_accounts(app);
  ASSERT_TRUE(loaded) << loaded.error();
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*loaded, (std::vector<AccountConfig>{account("a@x.cn"), quoted}));
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  auto listed = list_accounts(app);
  ASSERT_TRUE(listed);
  // The page gets the compact form on a single line, unlike the indented file. The 17 characters
  // compared run from the opening bracket to the quote that starts the second key.
  EXPECT_EQ(listed->find('\n'), std::string::npos);
  EXPECT_EQ(listed->substr(0, 17), "[{\"id\":\"a@x.cn\",\"");
}

TEST_F(AccountsFile, ReaderFailuresCarryTheReadersText) {
  struct Case {
    std::string text;
    std::string error;  // empty: reads as no accounts
  };
  // Columns count from 1, and 0 means nothing was read. In "[]x" the stray character is the third.
  // In the last case the closing brace is character 11, the point where the object ends without a
  // name. Bytes that are not UTF-8 fail as a whole, without a position.
  std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[]\n", ""},
      {" \t\r\n[] \r\n", ""},
      {"[]x", "trailing characters at line 1 column 3"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 1"},
      {"[\"\xff\"]", "stream did not contain valid UTF-8"},
      {"[{\"id\":\"a\"}]", "missing field `name` at line 1 column 11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.text);
    auto loaded = load_accounts(app);
    if (c.error.empty()) {
      ASSERT_TRUE(loaded) << loaded.error();
      EXPECT_TRUE(loaded->empty());
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error(), c.error);
      // Listing must fail with the same text as loading, not fall back to an empty list.
      auto listed = list_accounts(app);
      ASSERT_FALSE(listed);
      EXPECT_EQ(listed.error(), c.error);
    }
  }
}

TEST_F(AccountsFile, OneBadElementFailsTheWholeListAndAChangeNeverOverwritesIt) {
  std::string good = accounts_file_text({account("a@x.cn")});
  // Cuts the closing "\n]" off a valid list and appends a second element whose id is a number, so
  // a good account comes before the bad one.
  std::string text = good.substr(0, good.size() - 2) + ",\n  {\"id\": 5}\n]";
  write(text);
  ASSERT_FALSE(load_accounts(app));
  // The change itself would succeed; the failure has to come from reading the list first. Saving a
  // partly read list would lose the entries that could not be read.
  auto added = update_accounts(app, [](std::vector<AccountConfig>& list) -> Result<void> {
    list.push_back(account("c@x.cn"));
    return {};
  });
  ASSERT_FALSE(added);
  EXPECT_EQ(read_file(file), text);
}

TEST_F(AccountsFile, FolderAndFileFailuresAreTheSystemsTexts) {
  // An empty base path and a relative one are both refused before the system is asked, hence the
  // text without an error number.
  EXPECT_EQ(load_accounts(AppDataFolder(fs::path())).error(), "unknown path");
  EXPECT_EQ(save_accounts(AppDataFolder(fs::path("relative")), {}).error(), "unknown path");

  // A plain file stands where the base folder should be, so the folder below it cannot be made.
  std::ofstream(dir / "plain") << "x";
  EXPECT_EQ(load_accounts(AppDataFolder(dir / "plain")).error(), "Not a directory (os error 20)");

  fs::create_directories(file);  // a folder where the file should be
  EXPECT_EQ(load_accounts(app).error(), "Is a directory (os error 21)");
  EXPECT_EQ(save_accounts(app, {account("a@x.cn")}).error(), "Is a directory (os error 21)");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temp file left
}

// Of the four names added, the one removed has the leading dot, the list's name and a
// six-character ending. A longer ending or a missing dot keeps a file, and so does an unrelated
// name.
TEST_F(AccountsFile, StartUpRemovesOnlyTheTemporaryFilesOfReplacements) {
  ASSERT_TRUE(save_accounts(app, {account("a@x.cn")}));
  for (const char* name : {".accounts.json.Ab3xQ9", ".accounts.json.long-name", "accounts.json.Ab3xQ9", "cache.db"})
    std::ofstream(folder / name) << "x";
  remove_leftover_temp_files(app);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"accounts.json", ".accounts.json.long-name", "accounts.json.Ab3xQ9",
                                         "cache.db"}));
  EXPECT_EQ(load_accounts(app)->size(), 1u);
}

// Eight threads add five accounts each, so 40 must remain. If reading, changing and saving were
// not one step, two threads could start from the same list and the later save would drop the
// other's account.
TEST_F(AccountsFile, OverlappingChangesKeepEveryAccount) {
  std::vector<std::future<Result<void>>> adds;
  for (int t = 0; t < 8; ++t) {
    // The async policy gives each task a thread of its own; a deferred one would run inside get(),
    // one after another, and nothing would overlap. t is copied because the loop goes on changing
    // it.
    adds.push_back(std::async(std::launch::async, [this, t] {
      for (int i = 0; i < 5; ++i) {
        auto r = update_accounts(app, [&](std::vector<AccountConfig>& list) -> Result<void> {
          // t * 10 + i differs for each pair since i stays below 10: thread 7 adds u70 to u74.
          list.push_back(account("u" + std::to_string(t * 10 + i) + "@x.cn"));
          return {};
        });
        if (!r) return r;
      }
      return Result<void>{};
    }));
  }
  for (auto& a : adds) {
    auto r = a.get();
    EXPECT_TRUE(r) << r.error();
  }
  auto loaded = load_accounts(app);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->size(), 40u);
}

}  // namespace
}  // namespace tolvard::test
