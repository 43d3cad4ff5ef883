#!/usr/bin/env bash
# Installs the Debian packages that the named uses need, when some are missing (as root, or
# through sudo without a password); otherwise says which ones to install.
#   run      building and running the programs: compiler, CMake, Ninja, ncurses, cairo and pango
#            with the DejaVu fonts (the printed pages)
#   test     also the tests and benchmarks: GoogleTest, Google Benchmark, libpng, tmux, poppler's
#            pdftotext (the tests read the pages back)
#   package  also the Debian package: dpkg-dev and file (for the library dependencies), groff
#   clang    also clang for the fuzz target
# Without an argument: test.
set -euo pipefail
uses=("$@")
[ ${#uses[@]} -eq 0 ] && uses=(test)
packages=(cmake ninja-build g++ libncurses-dev pkg-config libcairo2-dev libpango1.0-dev fonts-dejavu-core)
for use in "${uses[@]}"; do
  case "$use" in
    run) ;;
    test) packages+=(libgtest-dev libgmock-dev libbenchmark-dev libpng-dev tmux poppler-utils) ;;
    package) packages+=(libpng-dev dpkg-dev file groff-base) ;;
    clang) packages+=(clang libclang-rt-dev) ;;
    *) echo "ensure-deps.sh: unknown use '$use' (run, test, package, clang)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" = 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Please install these Debian packages first: ${missing[*]}" >&2
  exit 1
fi
