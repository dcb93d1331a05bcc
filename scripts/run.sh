#!/bin/sh
# Installs what is missing, builds the release configuration and starts the program. With --local,
# builds the test configuration instead and starts it on the local test stack that the tests use
# (tests/e2e/run_local.py), as root like the tests.
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--local" ]; then
  scripts/install-deps.sh --with-tests
  cmake --preset test
  cmake --build build/test -j"$(nproc)" --target quillmarket quill_test_contracts
  QUILL_BUILD_DIR=build/test PYTHONDONTWRITEBYTECODE=1 exec tests/support/run_isolated.sh python3 -m tests.e2e.run_local
fi
scripts/install-deps.sh
cmake --preset default -DQUILL_TESTS=OFF
cmake --build build/default -j"$(nproc)"
exec build/default/src/main/quillmarket
