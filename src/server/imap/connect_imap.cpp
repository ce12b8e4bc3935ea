#include <fmt/format.h>
#include <openssl/crypto.h>

#include <chrono>

#include "imap/errors.hpp"
#include "imap/imap_session.hpp"
#include "imap/quote.hpp"
#include "imap/same_ascii_text.hpp"
#include "net/net_stream.hpp"

#ifndef TOLVARD_VERSION
#define TOLVARD_VERSION "0.0.0"
#endif

namespace tolvard {
namespace {

constexpr const char* kLoginFailed = "登录失败，请检查授权码是否正确、是否已开启 IMAP 服务：{}";

// Whether the server offers ID: from the LOGIN completion's CAPABILITY
// code, else from one CAPABILITY command. A reply that cannot be read
// leaves the session broken, so the operation's next step fails with it.
bool offers_id(ImapSession& session, const imap::StatusResponse& login_done) {
  std::vector<std::string> names;
  std::string_view code = login_done.code;
  if (code.size() > 10 && imap::same_ascii_text(code.substr(0, 11), "CAPABILITY ")) {
    code.remove_prefix(11);
    while (!code.empty()) {
      std::size_t space = code.find(' ');
      names.emplace_back(code.substr(0, space));
      code.remove_prefix(space == std::string_view::npos ? code.size() : space + 1);
    }
  } else {
    auto asked = session.capabilities();
    if (!asked) return false;
    names = std::move(*asked);
  }
  return capability_listed(names, "ID");
}

Result<imap::ImapClient> open_connection(const AccountConfig& account, const net::TlsContext& tls,
                                         const imap::CommandLimits& limits) {
  auto stream = net::NetStream::connect(account.imap_host, account.imap_port);
  if (!stream) return fail(stream.error());
  // A server that drips its handshake must end like a slow command.
  stream->set_deadline(std::chrono::steady_clock::now() + limits.base_time);
  auto handshake = stream->start_tls(tls, account.imap_host);
  stream->set_deadline(std::nullopt);
  if (!handshake) return fail(stream->deadline_passed() ? std::string(imap::kCommandTooSlow) : handshake.error());
  imap::ImapClient client{net::BufferedStream(std::move(*stream)), {}, limits};
  if (auto g = client.read_greeting(); !g) return fail(g.error());
  return client;
}

}  // namespace

Result<ImapSession> connect_imap(const AccountConfig& account, const std::string& password,
                                 const imap::CommandLimits& limits) {
  auto tls = net::shared_tls_client_context();
  if (!tls) return fail(fmt::format("TLS 初始化失败：{}", tls.error()));
  auto client = open_connection(account, *tls, limits);
  if (!client) {
    return fail(fmt::format("无法连接 IMAP 服务器 {}：{}", account.imap_host, client.error()));
  }
  ImapSession session(std::move(*client));

  auto user = imap::quote_string(account.address);
  if (!user) return fail(fmt::format(kLoginFailed, user.error()));
  auto pass = imap::quote_string(password);
  if (!pass) return fail(fmt::format(kLoginFailed, pass.error()));
  // The copies of the password made here (quoted, in the command, in its
  // line and in the write buffer) are wiped as soon as the line is sent: a
  // watcher's connection lives for days.
  std::string command;
  command.reserve(6 + user->size() + 1 + pass->size());
  command.append("LOGIN ").append(*user).append(" ").append(*pass);
  OPENSSL_cleanse(pass->data(), pass->size());
  auto login = session.client().run_wiped(command);
  if (!login) return fail(fmt::format(kLoginFailed, login.error()));

  // Some providers (163, 126) refuse SELECT as an "Unsafe Login" until the
  // client has named itself; the answer does not matter.
  if (offers_id(session, login->done)) {
    (void)session.command(R"(ID ("name" "Tolvard Mail" "version" ")" TOLVARD_VERSION R"("))");
  }
  return session;
}

}  // namespace tolvard
