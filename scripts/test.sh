#!/bin/sh
# Installs what is missing, builds the test configuration and runs every test: unit, page logic,
# credential store, HTTPS loaders, the real program under Xvfb, the fuzzers for a bounded time and
# the broker's concurrency tests under ThreadSanitizer.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --with-tests
# The page build and the chain the wallet tests run against (anvil) come from npm.
[ -x web/node_modules/@foundry-rs/anvil-linux-amd64/bin/anvil ] || (cd web && npm ci --no-audit --no-fund)
jobs=$(nproc)

cmake --preset test
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs" -LE "e2e|fuzz"
ctest --test-dir build/test --output-on-failure -L e2e -j2

# Fuzzers need clang's libFuzzer.
CC=clang CXX=clang++ cmake --preset test -B build/fuzz -DQUILL_SANITIZE=fuzzer-no-link,address,undefined
cmake --build build/fuzz -j"$jobs" --target quill_fuzzers
ctest --test-dir build/fuzz --output-on-failure -L fuzz -j"$jobs"

cmake --preset tsan
cmake --build build/tsan -j"$jobs" --target quill_tsan_tests
ctest --test-dir build/tsan --output-on-failure -L tsan -j"$jobs"
