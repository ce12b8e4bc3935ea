/*
 * Runs the SMTP stream interface over a NetStream and opens sessions on it. The adapter forwards
 * each call and turns a failure into an SmtpError whose kind tells the stage: Network for reads
 * and writes, Tls for the handshake, Connection for the connect. open_smtp_session passes the
 * connected stream to open_smtp_session_on, which holds the dialogue.
 */
#include "smtp/smtp_net_stream.hpp"

#include "net/tcp_connect.hpp"
#include "smtp/smtp_session.hpp"

namespace tolvard {

namespace {

class NetSmtpStream final : public SmtpStream {
 public:
  NetSmtpStream(net::NetStream stream, net::TlsContext tls) : stream_(std::move(stream)), tls_(std::move(tls)) {}
  ~NetSmtpStream() override { stream_.close(); }

  SmtpResult<std::size_t> read_some(std::span<char> out) override {
    auto n = stream_.read_some(out.data(), out.size());
    if (!n) return smtp_fail(SmtpErrorKind::Network, n.error());
    return *n;
  }
  SmtpResult<void> write_all(std::string_view bytes) override {
    auto w = stream_.write_all(bytes);
    if (!w) return smtp_fail(SmtpErrorKind::Network, w.error());
    return {};
  }
  bool input_pending() override { return stream_.input_pending(); }
  SmtpResult<void> start_tls(const std::string& host) override {
    auto r = stream_.start_tls(tls_, host);
    if (!r) return smtp_fail(SmtpErrorKind::Tls, r.error());
    return {};
  }
  void shutdown() override { stream_.close(); }

 private:
  net::NetStream stream_;
  // Held beside the stream because a STARTTLS upgrade comes later, in the middle of the dialogue.
  net::TlsContext tls_;
};

}  // namespace

SmtpResult<std::unique_ptr<SmtpStream>> connect_smtp_stream(const SmtpSettings& settings) {
  auto connected = net::NetStream::connect(settings.host, settings.port, settings.timeout);
  if (!connected) {
    const std::string& why = connected.error();
    return smtp_fail(SmtpErrorKind::Connection, why == net::kNoAddresses ? smtp_text::no_address : why);
  }
  connected->set_timeout(settings.timeout);
  (void)connected->set_nodelay(true);  // commands are small; a failure only costs latency
  auto stream = std::make_unique<NetSmtpStream>(std::move(*connected), settings.tls);
  // In this mode the server sends its greeting inside TLS, so the handshake must come before the
  // first read. With StartTlsRequired the stream is returned in plain form and opening() upgrades
  // it.
  if (settings.tls_mode == SmtpTlsMode::ImplicitTls)
    if (auto r = stream->start_tls(settings.host); !r) return std::unexpected(r.error());
  return stream;
}

SmtpResult<SmtpSession> open_smtp_session(const SmtpSettings& settings) {
  auto stream = connect_smtp_stream(settings);
  if (!stream) return std::unexpected(stream.error());
  return open_smtp_session_on(std::move(*stream), settings);
}

}  // namespace tolvard
