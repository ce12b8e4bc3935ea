#pragma once
// The floor the fetch benchmarks measure against: a whole IMAP session on
// the wire (connect, TLS with the trust store already loaded, LOGIN,
// SELECT, one FETCH of the newest `count` messages with `items`, LOGOUT),
// reading each reply only up to its completion and parsing nothing.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/net_stream.hpp"
#include "records.hpp"
#include "result.hpp"

namespace tolvard {

// Reads until the completion line of `tag` has arrived whole.
inline Result<void> read_until_done(net::NetStream& stream, const std::string& tag) {
  static thread_local std::vector<char> buf(1 << 16);
  const std::string done = "\r\n" + tag + " ";
  std::string tail = "\r\n";  // the greeting's end: a completion may open the reply
  for (;;) {
    auto got = stream.read_some(buf.data(), buf.size());
    if (!got) return fail(got.error());
    if (*got == 0) return fail("Connection Lost");
    tail.append(buf.data(), *got);
    if (std::size_t at = tail.find(done); at != std::string::npos && tail.find("\r\n", at + 2) != std::string::npos)
      return {};
    if (tail.size() > done.size() + 256) tail.erase(0, tail.size() - done.size() - 256);
  }
}

inline Result<void> raw_command(net::NetStream& stream, const std::string& tag, const std::string& text) {
  if (auto w = stream.write_all(tag + " " + text + "\r\n"); !w) return w;
  return read_until_done(stream, tag);
}

inline Result<void> raw_whole_session(const AccountConfig& account, std::string_view password, int count,
                                      std::string_view items) {
  auto tls = net::shared_tls_client_context();
  if (!tls) return fail(tls.error());
  auto stream = net::NetStream::connect(account.imap_host, account.imap_port);
  if (!stream) return fail(stream.error());
  if (auto t = stream->start_tls(*tls, account.imap_host); !t) return t;
  static thread_local std::vector<char> buf(1 << 12);
  std::string greeting;
  while (greeting.find("\r\n") == std::string::npos) {
    auto got = stream->read_some(buf.data(), buf.size());
    if (!got || *got == 0) return fail("no greeting");
    greeting.append(buf.data(), *got);
  }
  for (auto [tag, text] : {std::pair<const char*, std::string>{"a1", fmt::format("LOGIN \"{}\" \"{}\"", account.address, password)},
                           {"a2", "SELECT \"INBOX\""},
                           {"a3", fmt::format("FETCH 1:{} {}", count, items)},
                           {"a4", "LOGOUT"}}) {
    if (auto r = raw_command(*stream, tag, text); !r) return r;
  }
  return {};
}

}  // namespace tolvard
