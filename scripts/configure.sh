#!/usr/bin/env bash
# Configures the build directory given as $1 (default: build) once; later calls reuse it.
set -euo pipefail
dir=${1:-build}
shift || true
if [ ! -f "$dir/build.ninja" ] || [ -n "${WL_WERROR:-}" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWL_WERROR="${WL_WERROR:-OFF}" "$@" >/dev/null
fi
