#pragma once
// A scripted server for faults a real one will not produce: it listens on
// a free port of 127.0.0.1, optionally speaks TLS with a lab certificate,
// and runs a test's script against each connection in turn, recording
// every line the client sent.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "test_ca.hpp"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace tolvard::lab {

class PeerConnection {
 public:
  PeerConnection(int fd, SSL_CTX* tls, std::function<void(std::string)> record);
  ~PeerConnection();

  // Raw bytes, sent as they stand (the script adds CR LF).
  void send(std::string_view bytes);
  // One line from the client without CR LF; nullopt when it closed.
  std::optional<std::string> read_line();
  // Exactly n bytes (a literal); fewer when the client closed.
  std::string read_bytes(std::size_t n);
  // Server side of a TLS upgrade (STARTTLS).
  bool start_tls();
  // Drops the connection at once.
  void close();

 private:
  bool fill();

  int fd_;
  SSL_CTX* tls_;
  SSL* ssl_ = nullptr;
  std::string buffer_;
  std::function<void(std::string)> record_;
};

class ScriptedPeer {
 public:
  using Script = std::function<void(PeerConnection&, int connection_index)>;
  // cert: TLS from the first byte when implicit_tls, else only after the
  // script calls start_tls(); nullopt: plain TCP throughout.
  ScriptedPeer(std::optional<TestCa::ServerCert> cert, Script script, bool implicit_tls = true);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  std::uint16_t port() const { return port_; }
  // Every line received so far, from all connections, in order.
  std::vector<std::string> received() const;

 private:
  void serve();

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  SSL_CTX* tls_ = nullptr;
  bool implicit_tls_ = true;
  Script script_;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::thread thread_;
};

// The tag of a client command line ("a3 SELECT ..." gives "a3").
std::string tag_of(std::string_view line);

}  // namespace tolvard::lab
