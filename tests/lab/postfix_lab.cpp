/*
 * Runs a private Postfix from its own folder: the constructor picks the addresses, gets a
 * certificate, writes the configuration and starts the daemon, and the destructor stops it. Mail
 * comes in through smtpd on two listeners, waits in the spool and leaves over LMTP to Dovecot,
 * which also checks the logins through its auth socket. That Dovecot must therefore be up while
 * mail is sent. started_ tells stop() whether there is a daemon to end, and dir_ is removed only
 * after the destructor's body has run.
 */
#include "postfix_lab.hpp"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "lab_process.hpp"

namespace fs = std::filesystem;

namespace tolvard::lab {
namespace {

// Counts the files in the queues where a message can wait, subfolders included. A queue folder
// that is missing or cannot be read sets ec and ends its loop, so it adds nothing more to the
// count.
std::size_t queued_files(const fs::path& spool) {
  std::size_t n = 0;
  for (const char* q : {"maildrop", "incoming", "active", "deferred", "hold"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(spool / q, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) ++n;
  }
  return n;
}

}  // namespace

PostfixLab::PostfixLab(const TestCa& ca, const DovecotLab& dovecot, const std::vector<LabUser>& users,
                       const std::string& domain)
    : dir_("postfix") {
  // Port and address come first: the certificate must name the address, and the configuration
  // needs all three.
  submission_port_ = static_cast<std::uint16_t>(free_local_port());
  implicit_host_ = free_loopback_address_for(implicit_tls_port);
  const auto cert = ca.issue("postfix", "DNS:localhost,IP:127.0.0.1,IP:" + implicit_host_);
  write_config(cert, dovecot, users, domain);
  start();
}

PostfixLab::~PostfixLab() { stop(); }

std::string PostfixLab::log() const { return read_file(dir_ / "postfix.log"); }

void PostfixLab::write_config(const TestCa::ServerCert& cert, const DovecotLab& dovecot,
                              const std::vector<LabUser>& users, const std::string& domain) {
  const fs::path conf = dir_ / "conf";
  fs::create_directory(conf);
  // Postfix makes the queue's subfolders itself, with their owners.
  fs::create_directory(dir_ / "spool");
  fs::create_directory(dir_ / "data");
  // Postfix wants its data folder owned by mail_owner, which main.cf sets to postfix. Giving a
  // folder to another user takes root, so without it, or without a postfix user, the lab stops
  // here.
  const passwd* owner = ::getpwnam("postfix");
  if (!owner || ::chown((dir_ / "data").c_str(), owner->pw_uid, owner->pw_gid) != 0)
    throw std::runtime_error("cannot hand the data folder to the postfix user");
  std::string recipients;
  for (const auto& u : users) recipients += u.name + " OK\n";
  write_file(dir_ / "recipients", recipients);
  // Both files below are fmt templates, so a literal brace in them would have to be doubled, while
  // $mydomain is Postfix's own variable and passes through untouched. master.cf spells out port
  // 465, which must agree with implicit_tls_port.
  const std::string d = dir_.path().string();
  write_file(conf / "main.cf", fmt::format(R"(# Private instance of the test lab.
compatibility_level = 3.6
queue_directory = {d}/spool
data_directory = {d}/data
mail_owner = postfix
setgid_group = postdrop
myhostname = mail.{domain}
mydomain = {domain}
myorigin = $mydomain
mydestination =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
maillog_file = {d}/postfix.log
maillog_file_prefixes = {d}
alias_maps =
alias_database =
local_recipient_maps =
relay_domains =
mynetworks = 127.0.0.1/32
smtputf8_enable = yes
# Only the lab domain is deliverable, and only to Dovecot.
virtual_mailbox_domains = {domain}
virtual_mailbox_maps = texthash:{d}/recipients
virtual_transport = lmtp:unix:{lmtp}
default_transport = error:the test lab delivers nowhere else
relay_transport = error:the test lab delivers nowhere else
smtpd_sasl_type = dovecot
smtpd_sasl_path = {auth}
smtpd_sasl_auth_enable = yes
smtpd_tls_cert_file = {cert}
smtpd_tls_key_file = {key}
smtpd_tls_security_level = encrypt
smtpd_tls_auth_only = yes
smtpd_tls_mandatory_protocols = >=TLSv1.2
smtpd_relay_restrictions = permit_sasl_authenticated, reject
smtpd_recipient_restrictions = reject_unauth_destination, permit_sasl_authenticated, reject
smtpd_client_restrictions =
smtpd_helo_restrictions =
smtpd_sender_restrictions =
smtpd_soft_error_limit = 1000
smtpd_hard_error_limit = 1000
smtpd_error_sleep_time = 0
smtpd_client_connection_rate_limit = 0
anvil_rate_time_unit = 60s
biff = no
)",
                                           fmt::arg("d", d), fmt::arg("domain", domain),
                                           fmt::arg("lmtp", dovecot.lmtp_socket().string()),
                                           fmt::arg("auth", dovecot.auth_socket().string()),
                                           fmt::arg("cert", cert.cert.string()), fmt::arg("key", cert.key.string())));
  // chroot "n" everywhere: the sockets live at absolute paths in the lab.
  write_file(conf / "master.cf", fmt::format(R"(127.0.0.1:{sub} inet n - n - - smtpd
{imp}:465 inet n - n - - smtpd -o smtpd_tls_wrappermode=yes
pickup    unix  n       -       n       60      1       pickup
cleanup   unix  n       -       n       -       0       cleanup
qmgr      unix  n       -       n       300     1       qmgr
tlsmgr    unix  -       -       n       1000?   1       tlsmgr
rewrite   unix  -       -       n       -       -       trivial-rewrite
bounce    unix  -       -       n       -       0       bounce
defer     unix  -       -       n       -       0       bounce
trace     unix  -       -       n       -       0       bounce
verify    unix  -       -       n       -       1       verify
flush     unix  n       -       n       1000?   0       flush
proxymap  unix  -       -       n       -       -       proxymap
showq     unix  n       -       n       -       -       showq
error     unix  -       -       n       -       -       error
retry     unix  -       -       n       -       -       error
discard   unix  -       -       n       -       -       discard
lmtp      unix  -       -       n       -       -       lmtp
anvil     unix  -       -       n       -       1       anvil
scache    unix  -       -       n       -       1       scache
postlog   unix-dgram n  -       n       -       1       postlogd
)",
                                             fmt::arg("sub", submission_port_), fmt::arg("imp", implicit_host_)));
  // Postfix re-reads a main.cf changed in the last seconds and waits for it.
  const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  // This has to follow both writes, because writing a file renews its time.
  fs::last_write_time(conf / "main.cf", past);
  fs::last_write_time(conf / "master.cf", past);
}

void PostfixLab::start() {
  const fs::path conf = dir_ / "conf";
  const int status = run_program({"/usr/sbin/postfix", "-c", conf.string(), "start"}, dir_ / "start.log");
  if (status != 0)
    throw std::runtime_error("postfix start failed:\n" + read_file(dir_ / "start.log") + log());
  // From here a daemon exists that stop() must end, even if it never listens.
  started_ = true;
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + seconds(20);
  while (steady_clock::now() < deadline) {
    // The start command returns while the master runs on in the background, so its success does
    // not show that the listeners are up; both are tried.
    if (port_accepts("127.0.0.1", submission_port_) && port_accepts(implicit_host_, implicit_tls_port)) return;
    std::this_thread::sleep_for(milliseconds(25));
  }
  throw std::runtime_error("postfix did not listen:\n" + log());
}

void PostfixLab::stop() {
  if (!started_) return;
  started_ = false;
  const fs::path pid_file = dir_ / "spool" / "pid" / "master.pid";
  // The pid is read while the master still runs. Without a readable pid file it stays 0, and the
  // checks for master > 0 below matter then: kill with pid 0 would signal our own process group.
  pid_t master = 0;
  {
    std::ifstream in(pid_file);
    in >> master;
  }
  run_program({"/usr/sbin/postfix", "-c", (dir_ / "conf").string(), "stop"}, dir_ / "stop.log");
  // The master goes on for a moment after "stop" returns; its files must
  // not be removed under it.
  using namespace std::chrono;
  // The master is not our direct child, so waitpid cannot watch it; signal 0 only asks whether the
  // process still exists.
  const auto deadline = steady_clock::now() + seconds(10);
  while (master > 0 && ::kill(master, 0) == 0 && steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(20));
  // A master that outlives the ten seconds is killed, so that the folder can go.
  if (master > 0 && ::kill(master, 0) == 0) ::kill(master, SIGKILL);
}

bool PostfixLab::wait_until_delivered(int seconds) const {
  using namespace std::chrono;
  // The parameter hides the chrono type of the same name, hence the full std::chrono::seconds.
  // With 0 seconds the loop is not entered and the result is false, even for an empty queue.
  const auto deadline = steady_clock::now() + std::chrono::seconds(seconds);
  while (steady_clock::now() < deadline) {
    // Empty queues are the only sign checked here; whether a message reached its mailbox has to be
    // looked up in Dovecot.
    if (queued_files(dir_ / "spool") == 0) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return false;
}

}  // namespace tolvard::lab
