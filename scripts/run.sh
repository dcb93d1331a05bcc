#!/bin/sh
# Installs what is missing, builds the release configuration and starts the program.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default -DQUILL_TESTS=OFF
cmake --build build/default -j"$(nproc)"
exec build/default/src/main/quillmarket
