#!/bin/sh
# Runs one test program inside a throw-away desktop: its own HOME and XDG
# folders, an Xvfb display on a free number and a private D-Bus session,
# with --keyring also an unlocked throw-away Secret Service.
#   desktop-session.sh [--keyring] PROGRAM [ARGS...]
set -eu

if [ "${1:-}" = "--inside" ]; then
  shift
  if [ "${1:-}" = "--keyring" ]; then
    # The lab's keyring, started on this session bus the way its own wrapper does.
    shift
    export TOLVARD_LAB_DIR="$TOLVARD_TEST_ROOT"
    exec "$(dirname "$0")/../lab/with-keyring.sh" --inside keyring "$@"
  fi
  exec "$@"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/tolvard-shell.XXXXXX")
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ "${KEEP_TEST_ROOT:-0}" = 1 ] || rm -rf "$root"
}
trap cleanup EXIT INT TERM
mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
  XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime" TOLVARD_TEST_ROOT="$root"
export NO_AT_BRIDGE=1 GTK_A11Y=none
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL

# Xvfb picks a free display and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset >"$root/xvfb.log" 2>&1 3>"$root/display" &
xvfb_pid=$!
i=0
while [ ! -s "$root/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
[ -s "$root/display" ] || { echo "Xvfb did not start" >&2; cat "$root/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$root/display")"

set +e
dbus-run-session -- "$0" --inside "$@"
status=$?
exit $status
