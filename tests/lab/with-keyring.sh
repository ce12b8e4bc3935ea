#!/bin/sh
# Runs a test program beside a throw-away desktop keyring, never the
# developer's own: a private D-Bus session (dbus-run-session) with
# gnome-keyring-daemon serving the Secret Service from an unlocked keyring
# that lives, with HOME and every XDG folder, in a fresh temporary folder
# removed afterwards. DISPLAY is cleared so no prompt can appear.
#
#   with-keyring.sh PROGRAM [ARGS...]            keyring running
#   with-keyring.sh --no-keyring PROGRAM [ARGS...]  private bus, no Secret Service
#
# In CMake: tolvard_test(NAME ... WRAPPER ${PROJECT_SOURCE_DIR}/tests/lab/with-keyring.sh).
# The daemon's output goes to $TOLVARD_LAB_DIR/keyring.log (the folder is
# kept when KEEP_LAB_DIR=1).
set -eu

if [ "${1:-}" = "--inside" ]; then
  shift
  mode=$1
  shift
  if [ "$mode" = keyring ]; then
    printf '%s' throwaway | gnome-keyring-daemon --foreground --components=secrets --unlock \
      >"$TOLVARD_LAB_DIR/keyring.log" 2>&1 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- &
    daemon=$!
    stop_daemon() { kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true; }
    trap stop_daemon EXIT
    # Ready once the daemon owns the name (asking the name itself earlier
    # would start a second daemon on demand) and the default collection
    # exists.
    ready() {
      gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
          -m org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null | grep -q true &&
        gdbus call --session -d org.freedesktop.secrets -o /org/freedesktop/secrets \
          -m org.freedesktop.Secret.Service.ReadAlias default 2>/dev/null | grep -q collection/
    }
    tries=0
    until ready; do
      tries=$((tries + 1))
      if [ "$tries" -gt 200 ]; then
        echo "with-keyring.sh: the keyring did not start; see $TOLVARD_LAB_DIR/keyring.log" >&2
        exit 1
      fi
      sleep 0.05
    done
  fi
  "$@"
  exit $?
fi

mode=keyring
if [ "${1:-}" = "--no-keyring" ]; then
  mode=none
  shift
fi

TOLVARD_LAB_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tolvard-keyring-XXXXXX")
export TOLVARD_LAB_DIR
cleanup() { [ "${KEEP_LAB_DIR:-0}" = 1 ] || rm -rf "$TOLVARD_LAB_DIR"; }
trap cleanup EXIT
mkdir -p "$TOLVARD_LAB_DIR/home" "$TOLVARD_LAB_DIR/run"
chmod 700 "$TOLVARD_LAB_DIR/run"
export HOME="$TOLVARD_LAB_DIR/home"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$TOLVARD_LAB_DIR/run"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL DBUS_SESSION_BUS_ADDRESS

config="$TOLVARD_LAB_DIR/session.conf"
if [ "$mode" = none ]; then
  # A bus with no service files: nothing can be started on demand, so the
  # Secret Service name stays unowned.
  cat >"$config" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
else
  cp /usr/share/dbus-1/session.conf "$config"
fi
# (dbus-daemon's "Failed to set fd limit" warning when not allowed to raise
# its file limit is harmless.)
dbus-run-session --config-file="$config" -- "$0" --inside "$mode" "$@"
