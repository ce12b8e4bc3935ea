#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Idempotent: when everything is present it only checks and exits.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config clang python3
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # mail model, storage, server access
  nlohmann-json3-dev libfmt-dev libgmime-3.0-dev libsqlite3-dev libssl-dev openssl libsecret-1-dev
  # application core and shell
  libglib2.0-dev libsoup-3.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev
  librsvg2-common  # the SVG loader that renders the app icon at build time
  # fonts so Chinese text and emoji (the empty folder's 📭) render on a fresh machine
  fonts-noto-cjk fonts-noto-color-emoji
  # real peers started by the tests
  dovecot-imapd dovecot-lmtpd postfix gnome-keyring libsecret-tools dbus dbus-x11
  cyrus-common sasl2-bin  # the second IMAP server; its imapd is unpacked below
  xvfb xauth openbox webkit2gtk-driver python3-gi python3-dbus gir1.2-glib-2.0
  # what the unpacked Exim (below) links against
  libdb5.3 libgnutls30 libgnutls-dane0 libidn12 libidn2-0 libnsl2 libpcre2-8-0
  # the page's browser tests (Node.js and npm come with the machine; see below)
  chromium
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Unpacks Debian packages into a folder without installing them. The package
# lists are fetched first when they are missing or stale. Checked step by
# step: it runs where `set -e` does not apply (the right side of `||`).
unpack_debs() {
  local dir=$1 tmp deb
  shift
  tmp=$(mktemp -d) && chmod 777 "$tmp" || return 1  # apt's download sandbox user writes here
  (cd "$tmp" && apt-get download "$@") ||
    { as_root apt-get update -q && (cd "$tmp" && apt-get download "$@"); } ||
    { echo "install-deps: cannot download $*" >&2; exit 1; }
  as_root mkdir -p "$dir" || exit 1
  for deb in "$tmp"/*.deb; do as_root dpkg-deb -x "$deb" "$dir" || exit 1; done
  rm -rf "$tmp"
}

# Exim 4, the tests' second MTA. Installing it would remove Postfix (both
# provide mail-transport-agent), so its packages are unpacked into a folder
# of their own and the tests run the binary from there.
exim_root=/opt/tolvard-lab/exim4
install_exim() {
  [ -x "$exim_root/usr/sbin/exim4" ] || unpack_debs "$exim_root" exim4-daemon-light exim4-base
  # The binary has this user name compiled in.
  getent passwd Debian-exim >/dev/null ||
    as_root useradd --system --user-group --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin Debian-exim
}

# Cyrus's imapd comes from cyrus-imapd, whose install would remove Dovecot
# (both provide imap-server): it is unpacked where the tests look for it.
cyrus_imapd_dir=/opt/tolvard-lab/cyrus-imapd
unpack_cyrus_imapd() {
  [ -x "$cyrus_imapd_dir/usr/lib/cyrus/bin/imapd" ] || unpack_debs "$cyrus_imapd_dir" cyrus-imapd
}

missing=()
# Use the machine's own Node.js when it has one (its npm may not be Debian's).
command -v npm >/dev/null || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  unpack_cyrus_imapd
  install_exim
  exit 0
fi

# Postfix asks how to configure the system instance; the tests run their own.
echo "postfix postfix/main_mailer_type select No configuration" | as_root debconf-set-selections
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -q
as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
# The packages start system daemons we do not use; the tests start private ones.
for svc in dovecot postfix cyrus-imapd; do
  as_root sh -c "command -v service >/dev/null && service $svc stop >/dev/null 2>&1" || true
done
unpack_cyrus_imapd
install_exim
