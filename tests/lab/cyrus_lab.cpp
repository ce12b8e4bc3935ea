/*
 * Runs a Cyrus master process out of a temporary folder and talks to it over IMAP. The constructor
 * writes the configuration and the user database first, then picks a port, hands the folder to the
 * cyrus user and starts the server, trying again on a new port if it does not come up. Mail is
 * stored and read back through one cached IMAP session per user, not through the spool files, so
 * the mailbox methods depend on the passwords that add_user recorded.
 */
#include "cyrus_lab.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace tolvard::lab {
namespace fs = std::filesystem;
namespace {

// cyrus-common is installed normally; imapd and idled come unpacked from
// the cyrus-imapd package (installing it would remove Dovecot), see
// scripts/install-deps.sh.
const char* kCyrusTools = "/usr/lib/cyrus/bin";
const char* kCyrusImapd = "/opt/tolvard-lab/cyrus-imapd/usr/lib/cyrus/bin/imapd";

// Hands the folder and everything below it to the server's user, which needs root rights. It runs
// before each start, after the last configuration file is written, so that the server finds
// nothing it cannot open. lchown changes a symbolic link itself and not its target, which may lie
// outside the folder.
void chown_cyrus(const fs::path& root) {
  passwd* pw = ::getpwnam("cyrus");
  if (!pw) throw std::runtime_error("no system user 'cyrus' (package cyrus-common)");
  if (::chown(root.c_str(), pw->pw_uid, pw->pw_gid) != 0) throw std::runtime_error("chown " + root.string());
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (::lchown(e.path().c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      throw std::runtime_error("chown " + e.path().string());
    }
  }
}

// "user@domain" → saslpasswd2's user and realm.
std::pair<std::string, std::string> user_and_realm(const std::string& login) {
  auto at = login.find('@');
  if (at == std::string::npos) return {login, ""};
  return {login.substr(0, at), login.substr(at + 1)};
}

// Turns Maildir flag letters into an IMAP flag list: "SF" gives "(\Seen \Flagged)", in the order
// of the letters. No letters give an empty string without parentheses, and a letter outside D, F,
// S and T throws.
std::string imap_flags(const std::string& letters) {
  std::string out;
  for (char c : letters) {
    const char* f = c == 'D' ? "\\Draft" : c == 'F' ? "\\Flagged" : c == 'S' ? "\\Seen" : c == 'T' ? "\\Deleted" : nullptr;
    if (!f) throw std::runtime_error(std::string("unknown flag letter ") + c);
    out += (out.empty() ? "" : " ") + std::string(f);
  }
  return out.empty() ? "" : "(" + out + ")";
}

// The way back from a FETCH response to letters. "FLAGS (\Seen \Flagged \Recent)" gives "FS": the
// order comes from the table below, not from the server, so results can be compared as strings,
// and flags that are not in the table are dropped.
std::string flag_letters(const std::string& fetch_text) {
  auto at = fetch_text.find("FLAGS (");
  if (at == std::string::npos) return "";
  // 7 is the length of "FLAGS (", so the substring holds just what stands between the parentheses.
  std::string list = fetch_text.substr(at + 7, fetch_text.find(')', at) - at - 7);
  // IMAP flag names are case-insensitive, so both sides are compared in lower case. The lambda
  // takes unsigned char because tolower is undefined for negative values.
  std::transform(list.begin(), list.end(), list.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string letters;
  const std::pair<const char*, char> known[] = {{"\\draft", 'D'}, {"\\flagged", 'F'}, {"\\seen", 'S'}, {"\\deleted", 'T'}};
  for (auto [flag, letter] : known) {
    if (list.find(flag) != std::string::npos) letters += letter;
  }
  return letters;
}

}  // namespace

CyrusLab::CyrusLab(const TestCa& ca, std::vector<LabUser> users, CyrusOptions options)
    : dir_("cyrus"), ca_cert_(ca.ca_cert()) {
  for (const char* sub : {"conf", "spool", "proc", "lock", "socket", "sieve", "run", "log", "tls"}) {
    fs::create_directory(dir_ / sub);
  }
  write_config(ca, options);
  // Adding the users before the first start means that chown_cyrus below covers the finished
  // sasldb2 too.
  for (const auto& u : users) add_user(u);
  port_ = static_cast<std::uint16_t>(free_local_port());
  // The port goes in last: a clash with another test's server is retried.
  for (int attempt = 0;; ++attempt) {
    write_services();
    chown_cyrus(dir_.path());
    process_ = LabProcess({std::string(kCyrusTools) + "/master", "-C", (dir_ / "imapd.conf").string(), "-M",
                           (dir_ / "cyrus.conf").string(), "-p", (dir_ / "run/master.pid").string(), "-L",
                           (dir_ / "log/cyrus.log").string()},
                          dir_ / "log/master.out");
    try {
      wait_until_ready();
      return;
    } catch (const std::runtime_error&) {
      // The failed master has to be gone before the next one starts on the same folder. Attempts
      // 0, 1 and 2 make three starts at most; the third failure goes to the caller with the log in
      // its message.
      process_.stop();
      if (attempt == 2) throw;
      port_ = static_cast<std::uint16_t>(free_local_port());
    }
  }
}

CyrusLab::~CyrusLab() {
  // Close the client sessions while their server still runs. Left to the members it would be the
  // other way round, as process_ is declared last and so destroyed first.
  sessions_.clear();
  process_.stop();
}

std::string CyrusLab::log() const {
  return read_file(dir_ / "log/master.out") + read_file(dir_ / "log/cyrus.log");
}

void CyrusLab::write_config(const TestCa& ca, const CyrusOptions& options) {
  // Cyrus reads the key as its own user: copies inside the lab folder.
  fs::copy_file(ca.localhost().cert, dir_ / "tls/cert.pem");
  fs::copy_file(ca.localhost().key, dir_ / "tls/key.pem");
  const auto& d = dir_.path();
  // All paths lie below the lab folder, which keeps instances apart from each other and from a
  // system-wide Cyrus. virtdomains: userid takes the domain from the login name, matching the
  // realm that add_user stores. An autocreate_quota of 0 switches on the creation of INBOX at
  // login, without a limit, and autocreate_post does the same at delivery, so no test has to
  // create an INBOX. fmt fills the {name} fields, so a literal brace added here must be doubled.
  std::string conf = fmt::format(R"(# Private instance of the test lab.
configdirectory: {d}/conf
partition-default: {d}/spool
proc_path: {d}/proc
mboxname_lockpath: {d}/lock
lmtpsocket: {d}/socket/lmtp
idlesocket: {d}/socket/idle
notifysocket: {d}/socket/notify
sievedir: {d}/sieve
virtdomains: userid
unixhierarchysep: {alt}
altnamespace: {alt}
allowplaintext: yes
sasl_pwcheck_method: auxprop
sasl_auxprop_plugin: sasldb
sasl_sasldb_path: {d}/sasldb2
sasl_mech_list: PLAIN LOGIN
tls_server_cert: {d}/tls/cert.pem
tls_server_key: {d}/tls/key.pem
tls_versions: tls1_2 tls1_3
autocreate_quota: 0
autocreate_post: yes
autocreate_inbox_folders: Sent | Drafts | Junk | Trash
xlist-sent: Sent
xlist-drafts: Drafts
xlist-junk: Junk
xlist-trash: Trash
# Special-use attributes only when asked for (RFC 6154); tests may delete
# the special-use mailboxes the lab creates (only \Important stays protected).
specialusealways: 0
specialuse_protect: \Important
# Failed logins of the tests must not slow them down.
failedloginpause: 0
# No idled: IDLE polls once a second, or is not offered at all with 0.
imapidlepoll: {poll}
)",
                                 fmt::arg("d", d.string()), fmt::arg("poll", options.idle ? 1 : 0),
                                 fmt::arg("alt", options.alt_namespace ? "yes" : "no"));
  if (!options.special_use) conf += "suppress_capabilities: SPECIAL-USE LIST-EXTENDED\n";
  write_file(dir_ / "imapd.conf", conf);
}

// Writes the file that tells master what to listen on, and is called again for each new port. With
// prefork=0 master holds the listening sockets itself and starts an imapd or lmtpd only when a
// connection comes in. The -s makes imapd speak TLS from the first byte.
void CyrusLab::write_services() {
  const auto& d = dir_.path();
  write_file(dir_ / "cyrus.conf",
             fmt::format("START {{\n  recover cmd=\"{tools}/ctl_cyrusdb -C {d}/imapd.conf -r\"\n}}\n"
                         "SERVICES {{\n"
                         "  imaps cmd=\"{imapd} -C {d}/imapd.conf -s\" listen=\"127.0.0.1:{port}\" prefork=0\n"
                         "  lmtpunix cmd=\"{tools}/lmtpd -C {d}/imapd.conf\" listen=\"{d}/socket/lmtp\" prefork=0\n"
                         "}}\n",
                         fmt::arg("tools", kCyrusTools), fmt::arg("imapd", kCyrusImapd),
                         fmt::arg("d", d.string()), fmt::arg("port", port_)));
}

void CyrusLab::add_user(const LabUser& user) {
  auto [name, realm] = user_and_realm(user.name);
  const fs::path input = dir_ / "password.tmp";
  write_file(input, user.password);
  // saslpasswd2 -p reads the password from stdin; run_program gives it /dev/null,
  // so it goes through a shell redirect of a file only root can read.
  fs::permissions(input, fs::perms(0600));
  // The extra "sh" fills $0, so the database is $1, the realm $2, the name $3 and the password
  // file $4. Passed as quoted arguments, special characters in them are not read as shell syntax.
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec /usr/sbin/saslpasswd2 -p -c -f \"$1\" -u \"$2\" \"$3\" < \"$4\"",
                                   "sh", (dir_ / "sasldb2").string(), realm, name, input.string()};
  int rc = run_program(argv, dir_ / "log/saslpasswd2.log");
  fs::remove(input);
  if (rc != 0) throw std::runtime_error("saslpasswd2 failed for " + user.name + ":\n" + read_file(dir_ / "log/saslpasswd2.log"));
  // On a running server no chown_cyrus follows, so the database is handed over here each time.
  passwd* pw = ::getpwnam("cyrus");
  if (pw && ::chown((dir_ / "sasldb2").c_str(), pw->pw_uid, pw->pw_gid) != 0) {
    throw std::runtime_error("chown sasldb2");
  }
  // Recorded only once saslpasswd2 has succeeded; session() refuses users who are not in this map.
  passwords_[user.name] = user.password;
}

// Polls until the TLS port accepts and the LMTP socket exists, as the two services need not appear
// together. A master that has exited ends the wait at once instead of after the full 20 seconds.
void CyrusLab::wait_until_ready() {
  using namespace std::chrono;
  auto deadline = steady_clock::now() + seconds(20);
  while (steady_clock::now() < deadline) {
    if (!process_.running()) break;
    if (local_port_accepts(port_) && fs::exists(lmtp_socket())) return;
    std::this_thread::sleep_for(milliseconds(20));
  }
  throw std::runtime_error("cyrus did not start:\n" + log());
}

// Logs in at the first call and returns the same client afterwards, which is why the map is
// mutable. If the user is unknown or the login throws, the slot stays null and the next call tries
// again. The reference holds until the lab is destroyed, as entries are not erased earlier.
LabImapClient& CyrusLab::session(const std::string& user) const {
  auto& s = sessions_[user];
  if (!s) {
    auto p = passwords_.find(user);
    if (p == passwords_.end()) throw std::runtime_error("not a cyrus lab user: " + user);
    s = std::make_unique<LabImapClient>(port_, ca_cert_, user, p->second);
  }
  return *s;
}

void CyrusLab::create_mailbox(const std::string& user, const std::string& mailbox) {
  session(user).command("CREATE " + imap_quoted(mailbox));
}

void CyrusLab::delete_mailbox(const std::string& user, const std::string& mailbox) {
  session(user).command("DELETE " + imap_quoted(mailbox));
}

void CyrusLab::put_message(const std::string& user, const std::string& mailbox,
                           const std::string& content, const std::string& flags) {
  auto& s = session(user);
  if (mailbox != "INBOX") s.command("CREATE " + imap_quoted(mailbox), true);  // NO: it exists
  s.append(mailbox, imap_flags(flags), content);
}

std::vector<StoredMessage> CyrusLab::messages(const std::string& user, const std::string& mailbox) const {
  auto& s = session(user);
  std::vector<StoredMessage> out;
  // EXAMINE opens the mailbox read-only and BODY.PEEK fetches without setting \Seen, so looking at
  // messages does not change the flags a test checks.
  auto selected = s.command("EXAMINE " + imap_quoted(mailbox), true);
  bool exists = std::any_of(selected.begin(), selected.end(),
                            [](const auto& r) { return r.text.ends_with(" EXISTS") && r.text != "* 0 EXISTS"; });
  // A mailbox that is missing or empty ends here with no messages: a refused EXAMINE brings no
  // EXISTS line, and "* 0 EXISTS" does not count.
  if (!exists) return out;
  for (const auto& r : s.command("UID FETCH 1:* (FLAGS BODY.PEEK[])")) {
    // Responses without a literal carry no message text, for instance the tagged OK or a mere flag
    // update.
    if (r.text.find(" FETCH ") == std::string::npos || r.literals.empty()) continue;
    // The first field, the file, stays empty because the message came over IMAP.
    out.push_back({{}, flag_letters(r.text), r.literals.back()});
  }
  return out;
}

}  // namespace tolvard::lab
