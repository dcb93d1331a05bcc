#!/bin/sh
# Runs a test command in a network namespace of its own, so that its servers can take the test
# hosts' port 443 without meeting any other test's servers.
exec unshare --net sh -c 'ip link set lo up && exec "$@"' sh "$@"
