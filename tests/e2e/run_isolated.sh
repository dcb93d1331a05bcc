#!/bin/sh
# Runs python with the given arguments in a network namespace of its own, so that its servers can
# take port 443 of the loopback test hosts while other runs do the same, inside a private D-Bus
# session. Used for the end-to-end tests and the benchmarks that drive the real program.
# Everything the run starts inherits QUILL_E2E_RUN, which names the run (this process stays the
# run's through every exec below): the end of the stage looks for what outlived its run.
set -eu
QUILL_E2E_RUN="$$ $*"
export QUILL_E2E_RUN
exec unshare --net sh -c '
  ip link set lo up
  exec dbus-run-session -- "$@"
' sh "${PYTHON:-python3}" "$@"
