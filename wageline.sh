#!/usr/bin/env bash
# Builds Wageline as needed and starts it in the data directory ./data (created on first use,
# with the shipped tax tables WAGELINE.DAT). Options are passed on (see --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
scripts/configure.sh build
cmake --build build --target wageline wlback wlclear taxfile >/dev/null
mkdir -p data
[ -f data/WAGELINE.DAT ] || cp build/WAGELINE.DAT data/WAGELINE.DAT
exec build/apps/wageline --dir data "$@"
