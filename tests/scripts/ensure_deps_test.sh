#!/usr/bin/env bash
# scripts/ensure-deps.sh against stand-ins for id, dpkg, sudo and apt-get: who may install
# (root, password-less sudo) gets the missing packages installed; anyone else one message with
# the command to paste, and nothing run.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/ensure-deps.sh
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"

# The stand-ins: `dpkg -s P` succeeds unless $work/missing/P exists (so packages that the script
# comes to need besides these count as installed); `id -u` prints $STUB_UID;
# sudo runs its command (after its VAR=value arguments) only as `sudo -n true` allows; apt-get
# and sudo write what they were asked into $work/calls.
make_stubs() {  # $1: none (no sudo), password (sudo asks for one), free
  rm -rf "$work/bin" "$work/calls"
  mkdir -p "$work/bin" "$work/missing"
  printf '#!/bin/bash\n[ ! -e "%s/missing/$2" ]\n' "$work" >"$work/bin/dpkg"
  printf '#!/bin/bash\necho "$STUB_UID"\n' >"$work/bin/id"
  printf '#!/bin/bash\necho "apt-get $*" >>"%s/calls"\n' "$work" >"$work/bin/apt-get"
  case "$1" in
    password) printf '#!/bin/bash\n[ "$1" = -n ] && exit 1\nexit 1\n' >"$work/bin/sudo" ;;
    free)
      cat >"$work/bin/sudo" <<STUB
#!/bin/bash
[ "\$1" = -n ] && exit 0
echo "sudo \$*" >>"$work/calls"
while [[ \$1 == *=* ]]; do export "\$1"; shift; done
"\$@"
STUB
      ;;
  esac
  chmod +x "$work/bin"/*
}

# name | uid | sudo | missing packages | use | status | stderr | calls
cases=(
  "nothing missing|1000|none||test|0||"
  "user without sudo|1000|none|ninja-build libncurses-dev|run|1|Wageline needs Debian packages that are not installed. Install them with:
  sudo apt-get install ninja-build libncurses-dev|"
  "user whose sudo asks a password|1000|password|dpkg-dev lintian|package|1|Wageline needs Debian packages that are not installed. Install them with:
  sudo apt-get install dpkg-dev lintian|"
  "user with password-less sudo|1000|free|g++|run|0|Installing the Debian packages that Wageline needs: g++|sudo DEBIAN_FRONTEND=noninteractive apt-get update -qq
apt-get update -qq
sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq g++
apt-get install -y -qq g++"
  "root|0|none|cmake|run|0|Installing the Debian packages that Wageline needs: cmake|apt-get update -qq
apt-get install -y -qq cmake"
  "an unknown use|0|none||paper|2|ensure-deps.sh: unknown use 'paper' (run, test, package, clang)|"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r -d '' case_name uid sudo missing use want_status want_err want_calls <<<"$entry" || true
  want_calls=${want_calls%$'\n'}
  make_stubs "$sudo"
  rm -rf "$work/missing"/*
  for p in $missing; do touch "$work/missing/$p"; done
  status=0
  STUB_UID=$uid PATH=$work/bin /bin/bash "$script" "$use" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = "$want_status" ] || fail "exit status $status, not $want_status"
  [ "$(cat "$work/err")" = "$want_err" ] || fail "said: $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "printed on standard output: $(cat "$work/out")"
  calls=$(cat "$work/calls" 2>/dev/null || true)
  [ "$calls" = "$want_calls" ] || fail "ran: ${calls:-nothing}"
  [ "$sudo" != free ] || [ "$uid" = 0 ] || [ "$status" != 0 ] ||
    grep -q DEBIAN_FRONTEND=noninteractive "$work/calls" || fail "sudo was not told noninteractive"
done
finish ensure_deps_test "${#cases[@]}"
