/*
 * Runs a Dovecot master process out of a temporary folder and works on its Maildir files directly,
 * without an IMAP session. The constructor writes the configuration and the password file once,
 * then writes port.conf and starts the server, with a new port if that fails. put_message and
 * messages build their paths with mailbox_dir, which has to agree with the home and mail_location
 * settings in the configuration. Whatever is created for the mail store is handed to the one mail
 * user, or the server could not work with it.
 */
#include "dovecot_lab.hpp"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace tolvard::lab {
namespace fs = std::filesystem;
namespace {

const char* kDovecot = "/usr/sbin/dovecot";
// Mail files belong to one system user; its uid is pinned in the config.
const char* kMailUser = "mail";

struct MailOwner {
  uid_t uid;
  gid_t gid;
};

// Copies the two ids out because getpwnam returns a pointer to static storage that the next lookup
// may overwrite.
MailOwner mail_owner() {
  passwd* pw = ::getpwnam(kMailUser);
  if (!pw) throw std::runtime_error("no system user 'mail'");
  return {pw->pw_uid, pw->pw_gid};
}

// Changes only p itself, not what lies below it, so callers hand over each path they create.
void chown_tree(const fs::path& p, MailOwner o) {
  if (::chown(p.c_str(), o.uid, o.gid) != 0) throw std::runtime_error("chown " + p.string());
}

std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Three bytes make 24 bits, cut into four groups of 6. Written as i + 2 < size because size() -
  // 2 would wrap around for inputs shorter than two bytes. The casts to unsigned char keep bytes
  // from 0x80 up from spreading sign bits over their neighbours.
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += {t[v >> 18], t[v >> 12 & 63], t[v >> 6 & 63], t[v & 63]};
  }
  // One or two bytes may be left, and '=' fills the group to four characters: "M" gives "TQ==" and
  // "Ma" gives "TWE=". With nothing left neither branch runs.
  if (i + 1 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16;
    out += {t[v >> 18], t[v >> 12 & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += {t[v >> 18], t[v >> 12 & 63], t[v >> 6 & 63], '='};
  }
  return out;
}

}  // namespace

DovecotLab::DovecotLab(const TestCa& ca, std::vector<LabUser> users)
    : dir_("dovecot"), users_(std::move(users)) {
  write_config(ca);
  port_ = static_cast<std::uint16_t>(free_local_port());
  // The port goes in last: a clash with another test's server is retried.
  for (int attempt = 0;; ++attempt) {
    // dovecot.conf includes this small file, so a retry replaces the port without touching the
    // rest. Port 0 turns the plain IMAP listener off and leaves only the TLS one.
    write_file(dir_ / "port.conf", fmt::format("service imap-login {{\n"
                                               "  inet_listener imap {{\n    port = 0\n  }}\n"
                                               "  inet_listener imaps {{\n    address = 127.0.0.1\n"
                                               "    port = {}\n    ssl = yes\n  }}\n}}\n",
                                               port_));
    // -F keeps Dovecot in the foreground; otherwise it would detach, and process_ could neither
    // see it running nor stop it.
    process_ = LabProcess({kDovecot, "-F", "-c", (dir_ / "dovecot.conf").string()},
                          dir_ / "master.log");
    try {
      wait_until_ready();
      return;
    } catch (const std::runtime_error&) {
      // Stop the failed server before another one uses the same folder. After three starts the
      // last error goes to the caller.
      process_.stop();
      if (attempt == 2) throw;
      port_ = static_cast<std::uint16_t>(free_local_port());
    }
  }
}

DovecotLab::~DovecotLab() { process_.stop(); }

std::string DovecotLab::log() const {
  return read_file(dir_ / "master.log") + read_file(dir_ / "dovecot.log");
}

void DovecotLab::write_config(const TestCa& ca) {
  const MailOwner owner = mail_owner();
  for (const char* sub : {"run", "state", "home"}) fs::create_directory(dir_ / sub);
  // Dovecot creates the home of a user as the mail user, for which that user must own the parent
  // folder.
  chown_tree(dir_ / "home", owner);

  write_passwd();
  const auto& d = dir_.path();
  // Doubled braces come out as single ones, since fmt reads the text. The '<' before the
  // certificate and key paths makes Dovecot load the contents of those files. Both ends of the uid
  // and gid ranges are set to the mail user, as Dovecot refuses ids outside them and its default
  // range starts above typical system users. %u is the full login, so the home is home/<login>,
  // just as mailbox_dir builds it. Mode 0666 lets servers running as other users connect to the
  // two sockets.
  std::string conf = fmt::format(R"(# Private instance of the test lab.
base_dir = {d}/run
state_dir = {d}/state
log_path = {d}/dovecot.log
info_log_path = {d}/dovecot.log
protocols = imap lmtp
listen = 127.0.0.1
ssl = required
ssl_cert = <{cert}
ssl_key = <{key}
ssl_min_protocol = TLSv1.2
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
first_valid_uid = {uid}
last_valid_uid = {uid}
first_valid_gid = {gid}
last_valid_gid = {gid}
mail_location = maildir:~/Maildir
postmaster_address = postmaster@tolvard.test
mail_max_userip_connections = 1000
passdb {{
  driver = passwd-file
  args = {d}/passwd
}}
userdb {{
  driver = static
  args = uid={uid} gid={gid} home={d}/home/%u
}}
namespace inbox {{
  inbox = yes
  mailbox Sent {{
    special_use = \Sent
    auto = subscribe
  }}
  mailbox Drafts {{
    special_use = \Drafts
    auto = subscribe
  }}
  mailbox Junk {{
    special_use = \Junk
    auto = subscribe
  }}
  mailbox Trash {{
    special_use = \Trash
    auto = subscribe
  }}
}}
service lmtp {{
  unix_listener {d}/lmtp {{
    mode = 0666
  }}
}}
service auth {{
  unix_listener {d}/auth-client {{
    mode = 0666
  }}
}}
# Failed logins of the tests must not slow the next good login down.
service anvil {{
  unix_listener anvil-auth-penalty {{
    mode = 0
  }}
}}
!include {d}/port.conf
)",
                                 fmt::arg("d", d.string()), fmt::arg("cert", ca.localhost().cert.string()),
                                 fmt::arg("key", ca.localhost().key.string()),
                                 fmt::arg("uid", owner.uid), fmt::arg("gid", owner.gid));
  write_file(dir_ / "dovecot.conf", conf);
}

// Writes one line per login: user "ann" with password "Ma" becomes "ann:{PLAIN.BASE64}TWE=".
void DovecotLab::write_passwd() {
  std::string passwd;
  for (const auto& u : users_) {
    // Base64 keeps ':' and other specials of the password out of the format.
    passwd += u.name + ":{PLAIN.BASE64}" + base64(u.password) + "\n";
  }
  write_file(dir_ / "passwd", passwd);
}

// Ready means that the TLS port accepts and both sockets exist, as other servers may connect to
// them as soon as the constructor returns. If the process exits, the wait ends early and the log
// goes into the exception.
void DovecotLab::wait_until_ready() {
  using namespace std::chrono;
  auto deadline = steady_clock::now() + seconds(20);
  while (steady_clock::now() < deadline) {
    if (!process_.running()) break;
    if (local_port_accepts(port_) && fs::exists(lmtp_socket()) && fs::exists(auth_socket())) return;
    std::this_thread::sleep_for(milliseconds(25));
  }
  throw std::runtime_error("dovecot did not start:\n" + log());
}

// Only computes the path and creates nothing. INBOX is the Maildir itself; other mailboxes are dot
// folders directly inside it, so "Sent" is Maildir/.Sent and the nested "Work.Old" is
// Maildir/.Work.Old.
fs::path DovecotLab::mailbox_dir(const std::string& user, const std::string& mailbox) const {
  fs::path root = dir_ / "home" / user / "Maildir";
  return mailbox == "INBOX" ? root : root / ("." + mailbox);
}

fs::path DovecotLab::ensure_mailbox(const std::string& user, const std::string& mailbox) {
  const MailOwner owner = mail_owner();
  fs::path home = dir_ / "home" / user;
  fs::path root = home / "Maildir";
  fs::path box = mailbox_dir(user, mailbox);
  // Parents come before children because create_directory makes one level only. It returns false
  // for a folder that exists, so only new ones change owner; for INBOX, where box equals root, the
  // second entry does nothing.
  for (const fs::path& p : {home, root, box, box / "cur", box / "new", box / "tmp"}) {
    if (fs::create_directory(p)) chown_tree(p, owner);
  }
  if (box != root) {
    // By the Maildir++ convention this empty file marks a folder as part of a larger Maildir, so
    // INBOX itself gets none.
    fs::path folder_marker = box / "maildirfolder";
    if (!fs::exists(folder_marker)) {
      write_file(folder_marker, "");
      chown_tree(folder_marker, owner);
    }
  }
  return box;
}

void DovecotLab::put_message(const std::string& user, const std::string& mailbox,
                             const std::string& content, const std::string& flags) {
  fs::path box = ensure_mailbox(user, mailbox);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // Seconds, microseconds, process id and a counter make the name unique even for two messages in
  // the same microsecond. The zero padding keeps names in order of delivery when messages() sorts
  // them as text.
  std::string base = fmt::format("{}.M{:06}P{}Q{:06}.lab", std::chrono::duration_cast<std::chrono::seconds>(now).count(),
                                 std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 1000000,
                                 ::getpid(), ++counter_);
  std::string sorted = flags;
  // Maildir wants the flag letters in ASCII order, so "SF" ends the file name with ":2,FS".
  std::sort(sorted.begin(), sorted.end());
  fs::path tmp = box / "tmp" / base;
  write_file(tmp, content);
  chown_tree(tmp, mail_owner());
  // The message is written and handed over in tmp first; the rename within one file system is
  // atomic, so the server does not see half a message in cur.
  fs::rename(tmp, box / "cur" / (base + ":2," + sorted));
}

std::vector<StoredMessage> DovecotLab::messages(const std::string& user,
                                                const std::string& mailbox) const {
  std::vector<StoredMessage> out;
  fs::path box = mailbox_dir(user, mailbox);
  for (const char* sub : {"new", "cur"}) {
    // With an error code a missing folder yields an empty iteration instead of an exception, so an
    // unknown mailbox has no messages.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(box / sub, ec)) {
      std::string name = e.path().filename().string();
      // Flags follow ":2,", three characters long; files in new usually have no such suffix and
      // get empty flags.
      auto info = name.find(":2,");
      out.push_back({e.path(), info == std::string::npos ? "" : name.substr(info + 3),
                     read_file(e.path())});
    }
  }
  // Sorting after both folders are read mixes new and cur into one order, which the directory
  // iteration does not provide.
  std::sort(out.begin(), out.end(),
            [](const StoredMessage& a, const StoredMessage& b) { return a.file.filename() < b.file.filename(); });
  return out;
}

}  // namespace tolvard::lab
