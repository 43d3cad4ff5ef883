#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
scripts/configure.sh build
cmake --build build
ctest --test-dir build --output-on-failure -j"$(nproc)"
