/*
 * Builds a small certificate authority by running the openssl tool in a lab folder. The
 * constructor makes the CA pair first, because issue() signs with it and the bundle ends with its
 * certificate. issue() writes a request and an extension file, has the CA sign them, and returns
 * the paths of certificate and key. Clients reach the result through two environment values, set
 * in this process or passed to a child.
 */
#include "test_ca.hpp"

#include <cstdlib>
#include <stdexcept>

#include "lab_process.hpp"

namespace tolvard::lab {
namespace {

const char* kOpenssl = "/usr/bin/openssl";
const char* kSystemRoots = "/etc/ssl/certs/ca-certificates.crt";

void openssl(const std::filesystem::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), kOpenssl);
  if (run_program(args, dir / "openssl.log") != 0) {
    throw std::runtime_error("openssl failed: " + read_file(dir / "openssl.log"));
  }
}

}  // namespace

TestCa::TestCa() : dir_("ca") {
  const auto& d = dir_.path();
  ca_cert_ = d / "ca.crt";
  ca_key_ = d / "ca.key";
  // CA:TRUE and keyCertSign let this self-signed certificate sign others; -nodes leaves the key
  // unencrypted, so openssl asks for no passphrase.
  openssl(d, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
              "-nodes", "-keyout", ca_key_, "-out", ca_cert_, "-days", "3", "-subj",
              "/CN=Tolvard Lab CA", "-addext", "basicConstraints=critical,CA:TRUE",
              "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  localhost_ = issue("localhost", "DNS:localhost,IP:127.0.0.1");
  std::string bundle = read_file(kSystemRoots);
  // Without this line end the CA's BEGIN line could be glued to the last root and the PEM block
  // would not be recognised.
  if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
  bundle += read_file(ca_cert_);
  bundle_ = d / "bundle.pem";
  write_file(bundle_, bundle);
  std::filesystem::create_directory(d / "certs");
}

TestCa::ServerCert TestCa::issue(const std::string& name, const std::string& alt_names) const {
  const auto& d = dir_.path();
  // The name is both file stem and common name, so issuing the same name again overwrites the
  // earlier files.
  ServerCert c{d / (name + ".crt"), d / (name + ".key")};
  auto csr = d / (name + ".csr");
  auto ext = d / (name + ".ext");
  write_file(ext, "subjectAltName=" + alt_names +
                      "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
  openssl(d, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
              "-keyout", c.key, "-out", csr, "-subj", "/CN=" + name});
  openssl(d, {"x509", "-req", "-in", csr, "-CA", ca_cert_, "-CAkey", ca_key_,
              "-CAcreateserial", "-out", c.cert, "-days", "3", "-extfile", ext});
  // Daemons read their keys after dropping privileges.
  std::filesystem::permissions(c.key, std::filesystem::perms(0644));
  return c;
}

void TestCa::trust_in_this_process() const {
  ::setenv("SSL_CERT_FILE", bundle_.c_str(), 1);
  ::setenv("SSL_CERT_DIR", (dir_.path() / "certs").c_str(), 1);
}

std::string TestCa::cert_file_env() const { return "SSL_CERT_FILE=" + bundle_.string(); }
std::string TestCa::cert_dir_env() const {
  return "SSL_CERT_DIR=" + (dir_.path() / "certs").string();
}

}  // namespace tolvard::lab
