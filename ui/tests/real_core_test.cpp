// The page against the real core: the headless host beside Dovecot, Postfix
// and a throw-away keyring, driven by the browser run of e2e/realCore.e2e.ts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core_lab.hpp"
#include "json/json_writer.hpp"

namespace tolvard::core_test {
namespace {

const char* kHtmlMessage =
    "From: Bob <bob@tolvard.test>\r\nTo: alice@tolvard.test\r\nSubject: 季度报告\r\n"
    "Date: Mon, 1 Dec 2025 10:00:00 +0800\r\nMessage-ID: <report@tolvard.test>\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=utf-8\r\n\r\n"
    "<p id=\"greeting\">你好，请查收本季度报告。</p>"
    "<img src=\"http://127.0.0.1:9/tracker.png\" width=\"1\" height=\"1\">\r\n";

TEST(PageWithRealCore, AddReadReplyAndSeeItSent) {
  MailLab lab;
  lab.dovecot->put_message(alice, "INBOX", kHtmlMessage);
  HeadlessProcess host;

  std::string account = "{\"address\":\"alice@tolvard.test\",\"password\":";
  write_json_string(account, alice_password);
  account += ",\"imapHost\":\"localhost\",\"imapPort\":" + std::to_string(lab.dovecot->imaps_port()) +
             ",\"smtpHost\":\"localhost\",\"smtpPort\":" + std::to_string(lab.postfix->submission_port()) + "}";
  setenv("TOLVARD_HOST_URL", ("http://127.0.0.1:" + std::to_string(host.port()) + "/?secret=" + host.secret()).c_str(), 1);
  setenv("TOLVARD_LAB_ACCOUNT", account.c_str(), 1);
  setenv("TOLVARD_UI_ARTEFACTS", TOLVARD_UI_ARTEFACTS, 1);
  setenv("npm_config_update_notifier", "false", 1);
  std::string command = std::string("cd '") + TOLVARD_UI_DIR + "' && '" + TOLVARD_NPM +
                        "' exec -- vitest run --config vitest.e2e.config.ts e2e/realCore.e2e.ts";
  int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << "the browser run failed; host log:\n" << host.log();

  // The reply went out through Postfix to Bob, and its copy is in Sent.
  auto sent = lab.dovecot->messages(alice, "Sent");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].content.find("In-Reply-To: <report@tolvard.test>"), std::string::npos) << sent[0].content;
  EXPECT_TRUE(lab.postfix->wait_until_delivered());
  EXPECT_EQ(lab.dovecot->messages(bob, "INBOX").size(), 1u);
}

}  // namespace
}  // namespace tolvard::core_test
