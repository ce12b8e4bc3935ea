// The TCP/TLS layer against the lab's Dovecot and Cyrus: verification with the lab CA,
// refusal without it, host-name checks, connect fall-through and limits.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "imap_lab_fixture.hpp"
#include "net/buffered_stream.hpp"
#include "net/net_stream.hpp"
#include "net/tcp_connect.hpp"
#include "temp_dir.hpp"

namespace tolvard {
namespace {

class NetStreamTest : public ImapLab {
 protected:
  // The same `host` is dialled and checked against the certificate, so a test that needs them to
  // differ has to call connect and start_tls itself. A failure at any of the three stages comes
  // back as that stage's own error text.
  Result<net::BufferedStream> open_tls(const std::string& host) {
    auto ctx = net::shared_tls_client_context();
    if (!ctx) return fail(ctx.error());
    auto s = net::NetStream::connect(host, server().imaps_port());
    if (!s) return fail(s.error());
    if (auto t = s->start_tls(*ctx, host); !t) return fail(t.error());
    return net::BufferedStream(std::move(*s));
  }
};

TEST_P(NetStreamTest, TlsToLabServerByNameAndAddress) {
  for (const char* host : {"localhost", "127.0.0.1"}) {
    auto s = open_tls(host);
    ASSERT_TRUE(s) << host << ": " << s.error();
    auto greeting = s->read_line(1000);
    ASSERT_TRUE(greeting);
    EXPECT_EQ(greeting->kind, net::LineRead::Line);
    EXPECT_TRUE(greeting->text.starts_with("* OK")) << greeting->text;
    ASSERT_TRUE(s->write("a1 LOGOUT\r\n"));
    ASSERT_TRUE(s->flush());
  }
}

TEST_P(NetStreamTest, UntrustedCertificateFailsHandshake) {
  // Only the system roots: the lab CA is unknown.
  ::setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 1);
  auto s = open_tls("localhost");
  // Trust goes back to the lab CA before the assertions, since a failed ASSERT leaves the test at
  // once and later tests in this process would keep the wrong store.
  ca().trust_in_this_process();
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("certificate verify failed"), std::string::npos) << s.error();
}

// Threads that connect at once share one context; another trust store named
// by SSL_CERT_FILE gets a context of its own, and the old one keeps working.
TEST_P(NetStreamTest, OneContextPerTrustStore) {
  // Sized before the threads start: each thread holds a reference to its own slot, which a growing
  // vector would invalidate, and no two threads write the same one.
  std::vector<SSL_CTX*> seen(8);
  {
    // The jthreads join when this scope ends, so the slots are complete before the loop below
    // reads them without a lock.
    std::vector<std::jthread> threads;
    for (auto& slot : seen)
      threads.emplace_back([&slot] {
        auto ctx = net::shared_tls_client_context();
        slot = ctx ? ctx->get() : nullptr;
      });
  }
  for (SSL_CTX* ctx : seen) {
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx, seen.front());
  }
  auto held = net::shared_tls_client_context();
  ASSERT_TRUE(held);

  lab::TempDir dir;
  const auto bundle = dir / "bundle.pem";
  // The copy has the same bytes under another path, so a different context here cannot come from
  // different certificates.
  lab::write_file(bundle, lab::read_file(ca().bundle()));
  ::setenv("SSL_CERT_FILE", bundle.c_str(), 1);
  auto other = net::shared_tls_client_context();
  ca().trust_in_this_process();
  ASSERT_TRUE(other);
  EXPECT_NE(other->get(), held->get());

  auto s = net::NetStream::connect("localhost", server().imaps_port());
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->start_tls(*held, "localhost"));
}

TEST_P(NetStreamTest, HostNameMismatchFailsHandshake) {
  // The lab certificate names localhost and 127.0.0.1 only.
  auto ctx = net::shared_tls_client_context();
  ASSERT_TRUE(ctx);
  // Dialled by an address the certificate does cover, so the name given to start_tls is what makes
  // the handshake fail.
  auto s = net::NetStream::connect("127.0.0.1", server().imaps_port());
  ASSERT_TRUE(s);
  auto t = s->start_tls(*ctx, "mail.tolvard.test");
  ASSERT_FALSE(t);
  EXPECT_NE(t.error().find("certificate verify failed"), std::string::npos) << t.error();
}

TOLVARD_ON_EVERY_IMAP_SERVER(NetStreamTest);

TEST(TcpConnect, RefusedAndUnresolvable) {
  int port = lab::free_local_port();
  auto refused = net::connect_tcp("127.0.0.1", static_cast<std::uint16_t>(port), net::kIoTimeout);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Connection refused (os error 111)");
  // The .invalid domain is reserved and does not resolve; the error text depends on the resolver,
  // so only the failure is checked.
  auto unknown = net::connect_tcp("no-such-host.invalid", 993, net::kIoTimeout);
  ASSERT_FALSE(unknown);
}

// A loopback socket that listens but never accepts; its port in `port`.
int silent_listener(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zeroed, so sin_port stays 0 and bind lets the kernel choose a free port, which getsockname
  // then writes back into `a`.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(::listen(fd, 4), 0);
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  port = ntohs(a.sin_port);
  // The caller owns the descriptor and closes it; the port takes connections only while it stays
  // open.
  return fd;
}

net::SocketAddress ipv4(std::uint16_t port) {
  net::SocketAddress s;
  auto* in = reinterpret_cast<sockaddr_in*>(&s.address);
  in->sin_family = AF_INET;
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  in->sin_port = htons(port);
  // Length and family must match the structure written above, since `address` is filled through a
  // cast that checks neither.
  s.length = sizeof(sockaddr_in);
  s.family = AF_INET;
  return s;
}

net::SocketAddress ipv6_loopback(std::uint16_t port) {
  net::SocketAddress s;
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&s.address);
  in6->sin6_family = AF_INET6;
  in6->sin6_addr = in6addr_loopback;
  in6->sin6_port = htons(port);
  s.length = sizeof(sockaddr_in6);
  s.family = AF_INET6;
  return s;
}

TEST(TcpConnect, LaterAddressesAfterAFailureAndTheLastErrorKept) {
  std::uint16_t open_port = 0;
  int listener = silent_listener(open_port);
  const auto closed_port = static_cast<std::uint16_t>(lab::free_local_port());

  // An IPv6 address first that refuses (or does not exist here), then IPv4.
  auto ok = net::connect_first({ipv6_loopback(closed_port), ipv4(open_port)}, net::kIoTimeout);
  EXPECT_TRUE(ok) << ok.error();

  // The IPv6 attempt may fail with another error on a host without IPv6. The IPv4 refusal comes
  // last, so keeping the last error makes the text the same on both kinds of host.
  auto none = net::connect_first({ipv6_loopback(closed_port), ipv4(closed_port)}, net::kIoTimeout);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Connection refused (os error 111)");
  EXPECT_EQ(net::connect_first({}, net::kIoTimeout).error(), "could not resolve to any addresses");
  ::close(listener);
}

TEST(NetStream, ReadTimesOutWhenPeerStaysSilent) {
  // The connect succeeds through the backlog; the read must give up after
  // the limit.
  std::uint16_t port = 0;
  int fd = silent_listener(port);
  auto s = net::NetStream::connect("127.0.0.1", port);
  ASSERT_TRUE(s);
  // Set after the connect, so the 50 ms bound the read alone.
  s->set_timeout(std::chrono::milliseconds(50));
  char buf[16];
  auto r = s->read_some(buf, sizeof buf);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Connection timed out (os error 110)");
  EXPECT_TRUE(s->timed_out());
  ::close(fd);
}

}  // namespace
}  // namespace tolvard
