// No copy of the password stays in the client's memory once it has been
// used: after an add, a send and a watcher's login, a probe process running
// the core searches all its readable memory for the password, raw, escaped
// as in JSON and IMAP strings, and base64-encoded as in SMTP AUTH.
#include <gtest/gtest.h>
#include <sys/random.h>

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <map>
#include <sstream>

#include "dovecot_lab.hpp"
#include "lab_dir.hpp"
#include "postfix_lab.hpp"
#include "records_json.hpp"
#include "test_ca.hpp"

namespace tolvard {
namespace {

// 20 random letters and digits with a quote inside, so that the raw and the
// escaped forms differ; long enough to live on the heap, as real codes do.
std::string random_password() {
  constexpr std::string_view letters = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::array<unsigned char, 20> bytes{};
  EXPECT_EQ(getrandom(bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  std::string out;
  for (unsigned char b : bytes) out += letters[b % letters.size()];
  out[9] = '"';
  return out;
}

// "step form=n form=n" lines -> step -> form -> n.
std::map<std::string, std::map<std::string, int>> read_counts(const std::string& output) {
  std::map<std::string, std::map<std::string, int>> out;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string step, word;
    words >> step;
    while (words >> word) {
      auto eq = word.find('=');
      if (eq == std::string::npos) break;
      out[step][word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
    }
  }
  return out;
}

// One probe run for the suite: an add, a send and a watcher's login, the
// forms counted after each.
class PasswordMemory : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string password = random_password();
    const std::string carol = "carol@tolvard.test";
    lab::TestCa ca;
    ca.trust_in_this_process();  // the probe inherits SSL_CERT_FILE
    const std::vector<lab::LabUser> users = {{carol, password}, {"bob@tolvard.test", "b"}};
    lab::DovecotLab dovecot(ca, users);
    lab::PostfixLab postfix(ca, dovecot, users);

    AccountConfig account;
    account.id = account.address = carol;
    account.name = "Carol";
    account.imap_host = account.smtp_host = "localhost";
    account.imap_port = dovecot.imaps_port();
    account.smtp_port = postfix.submission_port();
    account.save_sent_copy = true;  // the send logs in to IMAP too
    lab::LabDir dir("memory-probe");
    std::string config;
    account_config_to_json(config, account);
    lab::write_file(dir / "config.json", config);
    lab::write_file(dir / "password", password);

    FILE* probe = ::popen(fmt::format("'{}' '{}' 2>&1", PASSWORD_MEMORY_PROBE, dir.path().string()).c_str(), "r");
    ASSERT_NE(probe, nullptr);
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), probe)) output_.append(buffer.data(), n);
    status_ = ::pclose(probe);
    if (status_ != 0) output_ += "\n" + postfix.log();
    counts_ = read_counts(output_);
  }

  static void expect_none(std::initializer_list<const char*> forms) {
    ASSERT_EQ(status_, 0) << output_;
    for (const char* step : {"add", "send", "watcher"}) {
      ASSERT_TRUE(counts_.contains(step)) << output_;
      EXPECT_GT(counts_[step]["address"], 0) << output_;  // the search finds what is there
      for (const char* form : forms)
        EXPECT_EQ(counts_[step][form], 0) << "after " << step << ", the " << form << " form:\n" << output_;
    }
  }

  static inline std::string output_;
  static inline int status_ = -1;
  static inline std::map<std::string, std::map<std::string, int>> counts_;
};

// The add_account arguments and their JSON, the stored and the read
// password, and SMTP AUTH (PLAIN and LOGIN).
TEST_F(PasswordMemory, NoCopyOfTheArgumentsTheStoredPasswordOrSmtpAuth) {
  expect_none({"raw", "base64", "auth-plain"});
}

// The IMAP LOGIN command, its line and the session's write buffer hold
// the password as a quoted string.
TEST_F(PasswordMemory, NoCopyOfTheImapLogin) { expect_none({"escaped"}); }

}  // namespace
}  // namespace tolvard
