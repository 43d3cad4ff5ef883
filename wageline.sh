#!/usr/bin/env bash
# Builds Wageline as needed (the programs only, no tests) and starts it. The payroll data lives
# in $WAGELINE_DATA, else in ${XDG_DATA_HOME:-$HOME/.local/share}/wageline, created on first use
# with the shipped tax tables; --dir DIR uses DIR instead. Options are passed on (see --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh run

first=no
if [ ! -f build/build.ninja ]; then
  echo "Building Wageline (a few minutes on a small machine, once):" >&2
  first=yes
  scripts/configure.sh build -DBUILD_TESTING=OFF
fi

# The build's progress from its own "[n/N] ..." lines: in a terminal on one line written over
# and over, otherwise a line each. An up-to-date build shows nothing; the whole output is in
# the log.
show_progress() {
  local line said=no width
  width=$(tput cols 2>/dev/null || echo 80)
  while IFS= read -r line; do
    case "$line" in
      \[[1-9]*/[0-9]*\]*) ;; # not "[0/N]", the look at the source folders before any step
      *) continue ;;
    esac
    if [ "$said" = no ]; then
      said=yes
      [ "$first" = no ] && echo "Updating the build of Wageline:" >&2
    fi
    if [ -t 2 ]; then
      printf '\r\033[K%s' "${line:0:$((width - 1))}" >&2
    else
      printf '%s\n' "$line" >&2
    fi
  done
  if [ "$said" = yes ] && [ -t 2 ]; then printf '\n' >&2; fi
  return 0
}
# `programs`: every program of the README and the manual, and all that `cpack` packs with them.
log=build/run-build.log
if ! cmake --build build --target programs 2>&1 | tee "$log" | show_progress; then
  cat "$log" >&2
  echo "wageline.sh: the build failed (the whole log is in $log)" >&2
  exit 1
fi

# Earlier versions kept the data in ./data inside the checkout. It is never left behind silently:
# with the user's consent it moves to the data directory; otherwise this run uses it where it is.
args=("$@")
uses_own_dir=no
for a in "$@"; do
  case "$a" in --dir | --help | -h | --version) uses_own_dir=yes ;; esac
done
has_old_data() {
  local f
  for f in WAGELINE.TXT WAGELINE.SET WAGELINE.JNL TILLBOX.REG; do
    [ -f "data/$f" ] && return 0
  done
  return 1
}
if [ "$uses_own_dir" = no ] && [ -z "${WAGELINE_DATA:-}" ] && [ -d data ] && has_old_data; then
  base=${XDG_DATA_HOME:-}
  case "$base" in /*) ;; *) base="$HOME/.local/share" ;; esac
  target="$base/wageline"
  if [ -f "$target/WAGELINE.TXT" ]; then
    echo "Note: ./data holds payroll data of an earlier version, and $target holds data too." >&2
    echo "This run uses $target; ./data stays as it is (./wageline.sh --dir data uses it)." >&2
  else
    answer=n
    if [ -t 0 ] && [ -t 1 ]; then
      echo "Wageline now keeps its data in $target, outside the checkout."
      read -r -p "Move the payroll data of ./data there now? [y/N] " answer || answer=n
    fi
    case "$answer" in
      [yY]*)
        mkdir -p "$target"
        chmod 700 "$target"
        mv -f data/* "$target"/
        rmdir data 2>/dev/null || true
        echo "Moved: the payroll data is now in $target." >&2
        ;;
      *)
        echo "Note: this run uses the payroll data of an earlier version in ./data." >&2
        echo "To keep it where Wageline now looks, move it: mkdir -p '$target' && mv data/* '$target'/" >&2
        args=(--dir data "${args[@]}")
        ;;
    esac
  fi
fi
exec build/apps/wageline "${args[@]}"
