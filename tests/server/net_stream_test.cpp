// The TCP/TLS layer against the lab's Dovecot: verification with the lab CA,
// refusal without it, host-name checks, connect fall-through and limits.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "dovecot_lab.hpp"
#include "net/buffered_stream.hpp"
#include "net/net_stream.hpp"
#include "net/tcp_connect.hpp"

namespace tolvard {
namespace {

class NetStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ca_ = new lab::TestCa();
    ca_->trust_in_this_process();
    dovecot_ = new lab::DovecotLab(*ca_, {{"alice@tolvard.test", "secret"}});
  }
  static void TearDownTestSuite() {
    delete dovecot_;
    delete ca_;
  }
  static Result<net::BufferedStream> open_tls(const std::string& host) {
    auto ctx = net::make_tls_client_context();
    if (!ctx) return fail(ctx.error());
    auto s = net::NetStream::connect(host, dovecot_->imaps_port());
    if (!s) return fail(s.error());
    if (auto t = s->start_tls(*ctx, host); !t) return fail(t.error());
    return net::BufferedStream(std::move(*s));
  }
  static lab::TestCa* ca_;
  static lab::DovecotLab* dovecot_;
};
lab::TestCa* NetStreamTest::ca_ = nullptr;
lab::DovecotLab* NetStreamTest::dovecot_ = nullptr;

TEST_F(NetStreamTest, TlsToLabServerByNameAndAddress) {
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

TEST_F(NetStreamTest, UntrustedCertificateFailsHandshake) {
  // Only the system roots: the lab CA is unknown.
  ::setenv("SSL_CERT_FILE", "/etc/ssl/certs/ca-certificates.crt", 1);
  auto s = open_tls("localhost");
  ca_->trust_in_this_process();
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("certificate verify failed"), std::string::npos) << s.error();
}

TEST_F(NetStreamTest, HostNameMismatchFailsHandshake) {
  // ::1 is not in the certificate; connect to the IPv4 port under a name
  // that resolves to it but is not in the certificate either.
  auto ctx = net::make_tls_client_context();
  ASSERT_TRUE(ctx);
  auto s = net::NetStream::connect("127.0.0.1", dovecot_->imaps_port());
  ASSERT_TRUE(s);
  auto t = s->start_tls(*ctx, "mail.tolvard.test");
  ASSERT_FALSE(t);
  EXPECT_NE(t.error().find("certificate verify failed"), std::string::npos) << t.error();
}

TEST(TcpConnect, RefusedAndUnresolvable) {
  int port = lab::free_local_port();
  auto refused = net::connect_tcp("127.0.0.1", static_cast<std::uint16_t>(port), net::kIoTimeout);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Connection refused (os error 111)");
  auto unknown = net::connect_tcp("no-such-host.invalid", 993, net::kIoTimeout);
  ASSERT_FALSE(unknown);
}

TEST(NetStream, ReadTimesOutWhenPeerStaysSilent) {
  // A listening socket that never answers: the connect succeeds through
  // the backlog, the read must give up after the limit.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
  auto s = net::NetStream::connect("127.0.0.1", ntohs(a.sin_port));
  ASSERT_TRUE(s);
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
