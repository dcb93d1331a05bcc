#!/bin/sh
# Runs a test binary on a private session bus, with a fresh home and data directory.
#   run_with_keyring.sh keyring    BINARY [ARGS...]  gnome-keyring's Secret Service, unlocked; no
#                                                    display, so no prompt can be answered
#   run_with_keyring.sh prompter   BINARY [ARGS...]  the same, plus an X server (Xvfb) with the
#                                                    keyring's prompter, answerable with xdotool
#   run_with_keyring.sh no-service BINARY [ARGS...]  no Secret Service on the bus at all
set -eu
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d "${TMPDIR:-/tmp}/quill-keyring.XXXXXX")
trap 'rm -rf "$root"' EXIT INT TERM
mkdir -p "$root/home" "$root/data" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/runtime"
export QUILL_TEST_KEYRING_PASSWORD=test QUILL_TEST_BUS_MODE="$mode"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL

status=0
case $mode in
  keyring|prompter)
    dbus-run-session --config-file="$here/session-bus.conf" -- sh -c '
      printf %s "$QUILL_TEST_KEYRING_PASSWORD" |
        gnome-keyring-daemon --unlock --components=secrets --replace --daemonize >/dev/null
      # The daemon can return before it owns the name.
      gdbus wait --session --timeout 20 org.freedesktop.secrets
      xvfb=
      if [ "$QUILL_TEST_BUS_MODE" = prompter ]; then
        Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$XDG_RUNTIME_DIR/display" >/dev/null 2>&1 &
        xvfb=$!
        while [ ! -s "$XDG_RUNTIME_DIR/display" ]; do sleep 0.05; done
        export DISPLAY=":$(cat "$XDG_RUNTIME_DIR/display")"
        /usr/libexec/gcr-prompter >/dev/null 2>&1 &
        gdbus wait --session --timeout 20 org.gnome.keyring.SystemPrompter
      fi
      status=0
      "$@" || status=$?
      [ -z "$xvfb" ] || kill "$xvfb"
      exit $status' sh "$@" || status=$? ;;
  no-service)
    dbus-run-session --config-file="$here/session-bus.conf" -- "$@" || status=$? ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2 ;;
esac
exit $status
