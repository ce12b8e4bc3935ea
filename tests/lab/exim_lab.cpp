/*
 * Runs an Exim daemon that takes mail over SMTP from logged-in lab users and passes it to the LMTP
 * socket of a DovecotLab. The constructor settles the port, the address and the certificate before
 * it writes the configuration, since all three go into it, then starts the daemon and waits for
 * both listeners. One password file serves the logins and also decides which recipients exist, so
 * the users given here should have the same names in Dovecot. That server has to be running for
 * mail to arrive.
 */
#include "exim_lab.hpp"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "builder/strict_base64.hpp"

namespace fs = std::filesystem;

namespace tolvard::lab {
namespace {

void chown_to(const fs::path& path, const passwd& owner) {
  if (::chown(path.c_str(), owner.pw_uid, owner.pw_gid) != 0)
    throw std::runtime_error("cannot hand " + path.string() + " to Debian-exim");
}

}  // namespace

EximLab::EximLab(const TestCa& ca, const DovecotLab& dovecot, const std::vector<LabUser>& users,
                 const std::string& domain)
    : dir_("exim") {
  if (::access(binary, X_OK) != 0)
    throw std::runtime_error(std::string(binary) + " is missing: run scripts/install-deps.sh");
  submission_port_ = static_cast<std::uint16_t>(free_local_port());
  // The implicit TLS port is fixed, so a loopback address on which it is free is looked for
  // instead of a free port. The certificate is issued afterwards because it has to name that
  // address, or clients checking it would refuse the connection.
  implicit_host_ = free_loopback_address_for(implicit_tls_port);
  const auto cert = ca.issue("exim", "DNS:localhost,IP:127.0.0.1,IP:" + implicit_host_);
  write_config(cert, dovecot, users, domain);
  // -bdf keeps the daemon in the foreground, as our child.
  process_ = LabProcess({binary, "-C", (dir_ / "exim.conf").string(), "-bdf", "-q15s"}, dir_ / "exim.out");
  using namespace std::chrono;
  // The daemon gets one start and 20 seconds. Both listeners must accept before the constructor
  // returns; if Exim exits, for example over a configuration error, the loop ends at once and its
  // log is thrown.
  const auto deadline = steady_clock::now() + seconds(20);
  while (steady_clock::now() < deadline && process_.running()) {
    if (port_accepts("127.0.0.1", submission_port_) && port_accepts(implicit_host_, implicit_tls_port)) return;
    std::this_thread::sleep_for(milliseconds(25));
  }
  throw std::runtime_error("exim did not listen:\n" + log());
}

EximLab::~EximLab() { process_.stop(); }

std::string EximLab::log() const {
  // Exim replaces the %s in log_file_path with main, reject or panic, which gives these three
  // names.
  return read_file(dir_ / "exim.out") + read_file(dir_ / "log" / "mainlog") + read_file(dir_ / "log" / "rejectlog") +
         read_file(dir_ / "log" / "paniclog");
}

void EximLab::write_config(const TestCa::ServerCert& cert, const DovecotLab& dovecot,
                           const std::vector<LabUser>& users, const std::string& domain) {
  // The pointer leads to static storage of getpwnam, so no other user lookup may come before the
  // chown_to calls are done.
  const passwd* exim = ::getpwnam("Debian-exim");
  if (!exim) throw std::runtime_error("no system user Debian-exim: run scripts/install-deps.sh");
  for (const char* sub : {"spool", "log"}) {
    fs::create_directory(dir_ / sub);
    // Exim gives up root for Debian-exim and must be able to write its queue and logs as that
    // user.
    chown_to(dir_ / sub, *exim);
  }
  // The passwords in base64, compared with ${str2b64:...}, so that no
  // character of theirs means anything to the file's syntax.
  std::string passwords;
  // A lsearch file has a key, a colon and the value on each line. User "ann" with password "Ma" is
  // stored as "ann: TWE="; at login Exim encodes the password it received and compares the two
  // encoded strings.
  for (const auto& u : users) passwords += u.name + ": " + encode_base64(u.password) + "\n";
  write_file(dir_ / "passwords", passwords);
  // fmt turns doubled braces into the single ones of Exim's expansions. "<;" makes the semicolon
  // the list separator, and a port follows its address after a dot, as in 127.0.0.1.40123. On the
  // submission port AUTH is offered only once TLS is active, while port 465 starts with TLS. The
  // checks for a recipient run in order: login, then domain, then verify, which asks the router
  // and so refuses an address missing from the password file during the SMTP dialogue.
  const std::string d = dir_.path().string();
  // Owned by root and writable by no one else, or Exim refuses it.
  write_file(dir_ / "exim.conf", fmt::format(R"(# Private instance of the test lab.
exim_path = {binary}
exim_user = Debian-exim
exim_group = Debian-exim
keep_environment =
spool_directory = {d}/spool
log_file_path = {d}/log/%slog
pid_file_path = {d}/exim.pid
primary_hostname = mail.{domain}
qualify_domain = {domain}
local_interfaces = <; 127.0.0.1.{sub} ; {imp}.465
tls_on_connect_ports = 465
tls_advertise_hosts = *
tls_certificate = {cert}
tls_privatekey = {key}
tls_require_ciphers = NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2
auth_advertise_hosts = ${{if def:tls_in_cipher {{*}}{{}}}}
host_lookup =
rfc1413_hosts =
smtputf8_advertise_hosts = *
domainlist lab_domains = {domain}
acl_smtp_rcpt = check_rcpt

begin acl
check_rcpt:
  deny    !authenticated = *
          message = authentication required
  deny    !domains = +lab_domains
          message = the test lab delivers nowhere else
  require verify = recipient
  accept

begin routers
lab_users:
  driver = accept
  domains = +lab_domains
  condition = ${{lookup{{$local_part@$domain}}lsearch{{{d}/passwords}}{{yes}}{{no}}}}
  transport = dovecot_lmtp

begin transports
dovecot_lmtp:
  driver = lmtp
  socket = {lmtp}
  user = Debian-exim
  batch_max = 1

begin authenticators
plain:
  driver = plaintext
  public_name = PLAIN
  server_prompts = :
  server_condition = ${{if eq{{${{str2b64:$auth3}}}}{{${{lookup{{$auth2}}lsearch{{{d}/passwords}}}}}}}}
  server_set_id = $auth2
login:
  driver = plaintext
  public_name = LOGIN
  server_prompts = Username:: : Password::
  server_condition = ${{if eq{{${{str2b64:$auth2}}}}{{${{lookup{{$auth1}}lsearch{{{d}/passwords}}}}}}}}
  server_set_id = $auth1

begin retry
*  *  F,1m,5s
)",
                                             fmt::arg("binary", binary), fmt::arg("d", d), fmt::arg("domain", domain),
                                             fmt::arg("sub", submission_port_), fmt::arg("imp", implicit_host_),
                                             fmt::arg("cert", cert.cert.string()), fmt::arg("key", cert.key.string()),
                                             fmt::arg("lmtp", dovecot.lmtp_socket().string())));
}

}  // namespace tolvard::lab
