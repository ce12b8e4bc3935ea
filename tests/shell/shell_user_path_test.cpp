// One whole user path in the real window against the lab's Dovecot and
// Postfix: add an account in the dialog, see the inbox, open an HTML mail
// with its remote content blocked, send a message, and get the desktop
// notification when new mail is delivered.
#include <glib.h>
#include <gtest/gtest.h>

#include "child_process.hpp"
#include "core_lab.hpp"
#include "json/json_text_reader.hpp"
#include "json/json_writer.hpp"
#include "request_counter.hpp"
#include "webdriver_session.hpp"

using namespace tolvard;
using namespace tolvard::testkit;
using namespace std::chrono_literals;

namespace {

// A query for the first element under `scope` matching `css` whose text holds `text`.
std::string with_text(const std::string& css, const std::string& text, const std::string& scope = "document") {
  std::string q;
  q += "[..." + scope + ".querySelectorAll(";
  write_json_string(q, css);
  q += ")].find((e) => e.textContent.includes(";
  write_json_string(q, text);
  q += "))";
  return q;
}

std::string css(const std::string& selector) {
  std::string q = "document.querySelector(";
  write_json_string(q, selector);
  return q + ")";
}

std::string html_mail(int remote_port) {
  std::string remote = "http://127.0.0.1:" + std::to_string(remote_port);
  return "From: Bob <bob@tolvard.test>\r\nTo: alice@tolvard.test\r\nSubject: 季度报告\r\n"
         "Date: Mon, 1 Dec 2025 10:00:00 +0800\r\nMessage-ID: <report@tolvard.test>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: text/html; charset=utf-8\r\n\r\n"
         "<p id=\"greeting\">你好，请查收本季度报告。</p><img src=\"" + remote + "/pixel.png\">"
         "<script>fetch('" + remote + "/script')</script><img src=\"x\" onerror=\"fetch('" + remote + "/onerror')\">"
         "<div style=\"background:url(" + remote + "/bg.png)\">图表</div>"
         "<a id=\"link\" href=\"" + remote + "/link\">详情</a>\r\n";
}

std::vector<JsonValue> json_lines(const std::string& file) {
  std::vector<JsonValue> out;
  std::string text = read_file(file);
  for (std::size_t pos = 0, eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1)
    if (auto v = json::parse_json(text.substr(pos, eol - pos))) out.push_back(*v);
  return out;
}

}  // namespace

TEST(UserPath, AddAccountReadSendAndHearOfNewMail) {
  core_test::MailLab lab;  // trusts the lab CA in this process and so in the client
  RequestCounter remote;
  lab.dovecot->put_message(core_test::alice, "INBOX", html_mail(remote.port()));

  std::string record = make_folder("notify") + "/shown";
  ChildProcess notifications({"/usr/bin/python3", tests_dir() + "/fake_notification_server.py", record, "body"},
                             test_root() + "/notify.log");
  ASSERT_TRUE(eventually([&] { return g_file_test((record + ".ready").c_str(), G_FILE_TEST_EXISTS); }));

  std::string user = make_folder("user");
  WebDriverSession page({{"XDG_DATA_HOME", user + "/data"}, {"XDG_CACHE_HOME", user + "/cache"}},
                        user + "/status");
  page.wait_for_page();

  // The add-account dialog opens by itself on a first start.
  page.click_on(with_text("button", "其他 IMAP"));
  auto fill = [&](const std::string& selector, const std::string& text) {
    std::string e = page.wait_element(css(selector));
    page.clear(e);
    page.send_keys(e, text);
  };
  fill("input[placeholder='邮箱地址']", core_test::alice);
  fill("input[placeholder='授权码（不是登录密码）']", core_test::alice_password);
  fill("input[placeholder='IMAP 服务器']", "localhost");
  fill("input[aria-label='IMAP 端口']", std::to_string(lab.dovecot->imaps_port()));
  fill("input[placeholder='SMTP 服务器']", "localhost");
  fill("input[aria-label='SMTP 端口']", std::to_string(lab.postfix->submission_port()));
  page.click_on(with_text("button", "测试连接并添加"));
  ASSERT_TRUE(eventually([&] { return page.execute("return !(" + with_text("button", "测试连接并添加") + ");") == true; },
                         60s))
      << page.execute("return document.body.innerText;");

  // The inbox lists the mail; opening it shows the body with remote content blocked.
  page.click_on(with_text("[data-mail-id]", "季度报告"));
  page.wait_element(with_text("*", "为保护隐私，已拦截邮件中的远程图片"));
  std::string frame = page.wait_element(css("iframe[title='邮件正文']"));
  page.enter_frame(frame);
  EXPECT_EQ(page.execute("return document.getElementById('greeting').textContent;"), "你好，请查收本季度报告。");
  // Links take no clicks in the frame; following one by keyboard loads nothing.
  page.send_keys(page.wait_element(css("#link")), "\xee\x80\x87");  // Enter
  page.leave_frame();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(remote.count(), 0) << remote.seen();
  EXPECT_EQ(remote.connections(), 0);
  EXPECT_EQ(page.url(), "app://main/index.html");
  if (const char* shot = g_getenv("TOLVARD_SCREENSHOT")) {
    std::string png = page.screenshot_png();
    g_file_set_contents(shot, png.data(), static_cast<gssize>(png.size()), nullptr);
  }

  // Write and send a message to Bob.
  page.click_on(with_text("button", "写邮件"));
  std::string compose = css("[role=dialog][aria-label='写邮件']");
  page.wait_element(compose);
  page.send_keys(page.wait_element(css("[aria-label='写邮件'] input[aria-label='收件人']")), "bob@tolvard.test,");
  page.send_keys(page.wait_element(css("[aria-label='写邮件'] input[aria-label='主题']")), "窗口里发出的信");
  std::string body = page.wait_element(css("[aria-label='写邮件'] [aria-label='正文']"));
  page.click(body);
  page.send_keys(body, "从真实窗口发送。");
  page.click_on(with_text("button", "发送", compose));
  page.wait_element(with_text("[role=status]", "邮件已发送"), 60s);
  ASSERT_TRUE(lab.postfix->wait_until_delivered());
  EXPECT_EQ(lab.dovecot->messages(core_test::bob, "INBOX").size(), 1u);

  // New mail delivered to Alice: the watcher's IDLE ends, the page syncs
  // and shows the desktop notification.
  JsonValue out = {{"to", core_test::alice}, {"cc", ""},           {"bcc", ""},       {"subject", "新邮件提醒"},
                   {"text", "到了"},         {"html", nullptr},    {"attachments", JsonValue::array()},
                   {"in_reply_to", nullptr}, {"forward", nullptr}, {"draft_id", nullptr}};
  std::string args = "{accountId: 'alice@tolvard.test', out: " + to_json_text(out) + "}";
  ASSERT_EQ(page.await_promise("window.__TOLVARD_BRIDGE__.invoke('send_mail', " + args + ")"),
            (JsonValue{{"ok", true}, {"value", nullptr}}));
  std::vector<JsonValue> shown;
  ASSERT_TRUE(eventually([&] { return !(shown = json_lines(record)).empty(); }, 60s));
  EXPECT_EQ(shown[0]["body"], "新邮件提醒");
  EXPECT_EQ(shown[0]["app"], "Tolvard Mail");
  page.wait_element(with_text("[data-mail-id]", "新邮件提醒"));
}
