#!/usr/bin/env bash
# Configures the build directory $1 (default: build). A new directory gets the project's defaults
# and the options given after it; an existing one is configured again only when options are given
# (or WL_WERROR is set), keeping every other setting it has.
set -euo pipefail
dir=${1:-build}
shift || true
args=("$@")
[ -n "${WL_WERROR:-}" ] && args+=("-DWL_WERROR=$WL_WERROR")
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${args[@]}" >/dev/null
elif [ ${#args[@]} -gt 0 ]; then
  cmake -S . -B "$dir" "${args[@]}" >/dev/null
fi
