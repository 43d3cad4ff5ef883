#!/usr/bin/env bash
# Builds Wageline as needed (the programs only, no tests) and starts it. The payroll data lives
# in $WAGELINE_DATA, else in ${XDG_DATA_HOME:-$HOME/.local/share}/wageline, created on first use
# with the shipped tax tables; --dir DIR uses DIR instead. Options are passed on (see --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh run

targets=(wageline wlback wlclear wltax taxfile)
first=no
if [ ! -f build/build.ninja ]; then
  echo "Building Wageline (about a minute, once)..." >&2
  first=yes
  scripts/configure.sh build -DBUILD_TESTING=OFF
fi
log=build/run-build.log
cmake --build build --target "${targets[@]}" >"$log" 2>&1 &
build_pid=$!
# A build that has work to do says so; an up-to-date one is over within a moment.
for _ in 1 2 3 4 5 6 7 8 9 10; do
  kill -0 "$build_pid" 2>/dev/null || break
  sleep 0.2
done
if [ "$first" = no ] && kill -0 "$build_pid" 2>/dev/null; then
  echo "Updating the build of Wageline..." >&2
fi
if ! wait "$build_pid"; then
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
