#!/usr/bin/env bash
# Installs the Debian packages that the named uses need, when some are missing (as root, or
# through sudo without a password); otherwise prints the one command that installs them.
#   run      building and running the programs: compiler, CMake, Ninja, ncurses, cairo and pango
#            with the DejaVu fonts (the printed pages)
#   test     also the tests and benchmarks: GoogleTest, Google Benchmark, libpng, tmux, groff
#            (the installed man pages), poppler's pdftotext (the tests read the pages back)
#   package  also the Debian package: dpkg-dev and file (for the library dependencies), groff,
#            lintian
#   clang    also clang for the fuzz target
# Without an argument: test.
set -euo pipefail
uses=("$@")
[ ${#uses[@]} -eq 0 ] && uses=(test)
packages=(cmake ninja-build g++ libncurses-dev pkg-config libcairo2-dev libpango1.0-dev fonts-dejavu-core)
for use in "${uses[@]}"; do
  case "$use" in
    run) ;;
    test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev libpng-dev tmux groff-base poppler-utils) ;;
    package) packages+=(libpng-dev dpkg-dev file groff-base lintian) ;;
    clang) packages+=(clang libclang-rt-dev) ;;
    *) echo "ensure-deps.sh: unknown use '$use' (run, test, package, clang)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
else
  echo "Wageline needs Debian packages that are not installed. Install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing the Debian packages that Wageline needs: ${missing[*]}" >&2
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
