#!/usr/bin/env bash
# The run command builds every program that the README and the manual name: each one (the
# README's table of executables, the programs the manual writes in code type, one man page
# each) is a dependency of the build target `programs`, which wageline.sh builds and whose
# build is all that `cpack` needs.
set -euo pipefail
build=$(cd "${1:?usage: run_command_test.sh BUILD_DIR}" && pwd)
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
cd "$(dirname "$0")/../.."

named=$(
  {
    grep -o '^| `build/apps/[a-z]*`' README.md | sed 's/.*apps\///; s/`//'
    grep -o '`\(wageline\|wl[a-z]*\)' docs/manual.md | tr -d '`'
    for page in docs/man/*.1; do basename "$page" .1; done
  } | sort -u
)
[ "$(wc -l <<<"$named")" -ge 5 ] || fail "found only these programs named: $named"

built=$(ninja -C "$build" -t query packaging/programs |
  awk '/^  input:/ { inputs = 1; next } /^  outputs:/ { inputs = 0 } inputs { print $1 }')
for program in $named; do
  grep -qxF "apps/$program" <<<"$built" || fail "$program is named but not built by 'programs'"
done
grep -qxF "packaging/installed-docs" <<<"$built" || fail "'programs' does not make the docs"
grep -qE '^if ! cmake --build build --target programs ' wageline.sh ||
  fail "wageline.sh does not build the target 'programs'"

finish run_command_test "$(wc -w <<<"$named")"
