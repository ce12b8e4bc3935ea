#pragma once
// A throw-away certificate authority and a server certificate for
// "localhost" and 127.0.0.1, made with the openssl tool. Clients trust it
// only through SSL_CERT_FILE pointing at bundle() (system roots + this CA);
// nothing in the program can switch verification off.
#include <filesystem>
#include <string>

#include "lab_dir.hpp"

namespace tolvard::lab {

class TestCa {
 public:
  TestCa();  // throws std::runtime_error when openssl fails

  // CA-signed certificate with the given subjectAltName entries
  // (e.g. "DNS:localhost,IP:127.0.0.1"); files name.crt and name.key.
  struct ServerCert {
    std::filesystem::path cert, key;
  };
  ServerCert issue(const std::string& name, const std::string& alt_names) const;

  const ServerCert& localhost() const { return localhost_; }
  const std::filesystem::path& ca_cert() const { return ca_cert_; }
  const std::filesystem::path& bundle() const { return bundle_; }

  // Points SSL_CERT_FILE of this process at bundle() and SSL_CERT_DIR at an
  // empty folder, so clients created afterwards trust the CA.
  void trust_in_this_process() const;
  // "SSL_CERT_FILE=...", "SSL_CERT_DIR=..." for a child's environment.
  std::string cert_file_env() const;
  std::string cert_dir_env() const;

 private:
  LabDir dir_;
  std::filesystem::path ca_cert_, ca_key_, bundle_;
  ServerCert localhost_;
};

}  // namespace tolvard::lab
