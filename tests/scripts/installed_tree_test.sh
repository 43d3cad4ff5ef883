#!/usr/bin/env bash
# The installation of the build (what the package holds), checked as a new user would find it:
# licences, changelog, the README whose walk-through pays two employees, links, man pages
# (scripts/check-installed.sh).
set -euo pipefail
build=${1:?usage: installed_tree_test.sh BUILD_DIR}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root" >/dev/null
"$(dirname "$0")/../../scripts/check-installed.sh" "$root"
