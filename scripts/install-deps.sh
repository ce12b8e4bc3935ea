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
  xvfb xauth openbox webkit2gtk-driver python3-gi python3-dbus gir1.2-glib-2.0
  # the page's browser tests (Node.js and npm come with the machine; see below)
  chromium
)

missing=()
# Use the machine's own Node.js when it has one (its npm may not be Debian's).
command -v npm >/dev/null || packages+=(nodejs npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Postfix asks how to configure the system instance; the tests run their own.
echo "postfix postfix/main_mailer_type select No configuration" | as_root debconf-set-selections
export DEBIAN_FRONTEND=noninteractive
as_root apt-get update -q
as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
# The packages start system daemons we do not use; the tests start private ones.
for svc in dovecot postfix; do
  as_root sh -c "command -v service >/dev/null && service $svc stop >/dev/null 2>&1" || true
done
