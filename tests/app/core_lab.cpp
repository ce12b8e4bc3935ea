/*
 * Runs the mail servers the tests need and gives two ways to drive the core against them. MailLab
 * starts the servers, fills in account settings with their ports and turns those into command
 * arguments. A test then either hands a command to an App in its own process through call, which
 * turns a callback into a blocking result, or starts HeadlessProcess, which reads port and secret
 * from the child's log before it can post commands over HTTP.
 */
#include "core_lab.hpp"

#include <fmt/format.h>

#include <csignal>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "json/json_text_reader.hpp"
#include "records_json.hpp"

namespace tolvard::core_test {

MailLab::MailLab() {
  // Trust comes before any server starts, and Postfix comes last because it is built from the
  // running Dovecot. Both get the same users, so one password works for reading and sending.
  ca.trust_in_this_process();
  const std::vector<lab::LabUser> users = {{alice, alice_password}, {bob, "b"}, {"carol@tolvard.test", "c"}};
  dovecot = std::make_unique<lab::DovecotLab>(ca, users);
  postfix = std::make_unique<lab::PostfixLab>(ca, *dovecot, users);
}

// Only id and address follow the argument; the display name stays "Alice" even for bob.
AccountConfig MailLab::account(std::string_view address) const {
  AccountConfig a;
  a.id = std::string(address);
  a.name = "Alice";
  a.address = std::string(address);
  a.imap_host = "localhost";
  a.imap_port = dovecot->imaps_port();
  a.smtp_host = "localhost";
  a.smtp_port = postfix->submission_port();
  return a;
}

std::string MailLab::add_args(const AccountConfig& account, std::string_view password) const {
  std::string out = "{\"config\":";
  account_config_to_json(out, account);
  out += ",\"password\":";
  // Alice's password contains double quotes, which would end the JSON string early if it were
  // pasted in unescaped.
  write_json_string(out, password);
  out += "}";
  return out;
}

Result<std::string> call(App& app, std::string_view command, std::string_view args_json) {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result<std::string>> reply;
  auto args = json::parse_json(args_json);
  if (!args) return fail("bad test arguments: " + args.error());
  dispatch_command(app, command, CommandArgs(std::move(*args)), [&](Result<std::string> r) {
    // The mutex is not held during dispatch, so a reply given before dispatch_command returns
    // cannot deadlock here.
    std::lock_guard lock(mutex);
    reply = std::move(r);
    done.notify_all();
  });
  std::unique_lock lock(mutex);
  // The predicate is tested before sleeping, so a reply that came early is not missed.
  if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return reply.has_value(); })) return fail("<no reply>");
  return std::move(*reply);
}

std::string test_message(std::string_view subject, std::string_view attachment) {
  // The subject is also the Message-ID, so two messages with equal subjects share one id.
  std::string head = fmt::format(
      "From: Bob <bob@tolvard.test>\r\nTo: alice@tolvard.test\r\nSubject: {}\r\n"
      "Date: Mon, 1 Dec 2025 10:00:00 +0800\r\nMessage-ID: <{}@tolvard.test>\r\nMIME-Version: 1.0\r\n",
      subject, subject);
  if (attachment.empty()) return head + "Content-Type: text/plain; charset=utf-8\r\n\r\n你好，" + std::string(subject) + "\r\n";
  return head + fmt::format(
                    "Content-Type: multipart/mixed; boundary=b1\r\n\r\n--b1\r\nContent-Type: text/plain; "
                    "charset=utf-8\r\n\r\nsee attached\r\n--b1\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Disposition: attachment; filename=\"{}\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                    "aGVsbG8gYXR0YWNobWVudA==\r\n--b1--\r\n",
                    attachment);
}

}  // namespace tolvard::core_test

namespace tolvard::core_test {

HeadlessProcess::HeadlessProcess() : dir_("headless") {
  process_ = lab::LabProcess({TOLVARD_HEADLESS_BIN}, dir_ / "headless.log");
  constexpr std::string_view marker = "Tolvard Mail headless host: http://127.0.0.1:";
  // 400 rounds of 25 ms give the host about ten seconds to start.
  for (int i = 0; i < 400; ++i) {
    std::string text = log();
    // Waiting for the newline keeps a half-written line from yielding a cut port or secret.
    if (auto at = text.find(marker); at != std::string::npos && text.find('\n', at) != std::string::npos) {
      std::string rest = text.substr(at + marker.size());
      // stoul stops at the first non-digit, so the rest of the address needs no trimming.
      port_ = static_cast<std::uint16_t>(std::stoul(rest));
      auto s = rest.find("secret=");
      secret_ = rest.substr(s + 7, rest.find('\n') - s - 7);
      return;
    }
    if (!process_.running()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  throw std::runtime_error("tolvard-headless printed no address:\n" + log());
}

// SIGKILL goes out before stop(), so the host gets no chance to run its own shutdown code.
void HeadlessProcess::kill() {
  ::kill(process_.pid(), SIGKILL);
  process_.stop();  // reaps it
}

std::string HeadlessProcess::log() const { return lab::read_file(dir_ / "headless.log"); }

lab::HttpResponse HeadlessProcess::command(std::string_view name, std::string_view args_json) const {
  lab::HttpRequest r;
  r.method = "POST";
  r.target = "/command/" + std::string(name);
  r.headers = {{"X-Tolvard-Secret", secret_}, {"Content-Type", "application/json"}};
  r.body = std::string(args_json);
  return lab::http_request(port_, r);
}

}  // namespace tolvard::core_test
