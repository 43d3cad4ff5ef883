#!/usr/bin/env bash
# Builds everything (programs, tests, benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh test
scripts/configure.sh build -DBUILD_TESTING=ON -DWL_BENCH=ON -DWL_PNG=ON
cmake --build build
ctest --test-dir build --output-on-failure -j"$(nproc)"
