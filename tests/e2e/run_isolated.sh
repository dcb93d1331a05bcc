#!/bin/sh
# Runs one end-to-end test module in a network namespace of its own, so that its servers can take
# port 443 of the loopback test hosts while other tests do the same, inside a private D-Bus session.
set -eu
module=$1
exec unshare --net sh -c '
  ip link set lo up
  exec dbus-run-session -- "$0" -m unittest -v "$1"
' "${PYTHON:-python3}" "$module"
