#pragma once
// A cache file in a private folder, with a second plain connection through
// which tests look at (or spoil) the tables directly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mail_cache.hpp"
#include "records_json.hpp"
#include "temp_dir.hpp"

namespace tolvard::test {

MailItem mail(std::uint32_t uid, std::string subject, std::string body = "正文", bool attachment = false);

// uids of the items, in order.
std::vector<std::uint32_t> uids(const std::vector<MailItem>& items);

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs SQL on the side connection; fails the test on an error.
  void exec(const std::string& sql);
  // The first column of the first row as an integer.
  std::int64_t scalar(const std::string& sql);

  std::vector<MailItem> folder(const std::string& account, const std::string& name);
  std::vector<MailItem> search(const std::string& query, const std::string& account = "", bool att = false);

  lab::TempDir dir;
  std::unique_ptr<Store> store;
  sqlite3* side = nullptr;
};

}  // namespace tolvard::test
