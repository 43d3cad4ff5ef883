#!/usr/bin/env bash
# Idle cost of the terminal program: runs it at its DOS prompt in a detached 80x25 tmux session
# for 10 seconds, then prints the CPU time it used (user + system) and its peak resident memory.
#
#   bench/idle-cpu.sh [PATH]     PATH defaults to build/apps/wageline
#
# Exit status: 0 when both goals are met, 1 when one is missed, 2 when nothing could be measured.
set -euo pipefail

exe="${1:-build/apps/wageline}"
seconds=10
goal_cpu=0.02       # seconds
goal_rss_mib=16

fail() { echo "idle-cpu: $*" >&2; exit 2; }

command -v tmux >/dev/null 2>&1 || fail "tmux is not installed (apt-get install tmux)"
[[ -f "$exe" && -x "$exe" ]] || fail "$exe is not an executable (build it first)"
exe="$(realpath "$exe")"

# A tmux server of our own, so that no other session is touched; drive C: is a scratch folder.
sock="wl-idle-cpu-$$"
workdir="$(mktemp -d /tmp/wl-idle-XXXXXX)"
cleanup() {
  tmux -L "$sock" kill-server >/dev/null 2>&1 || true
  rm -rf "$workdir"
}
trap cleanup EXIT
# The shipped tax tables, so that WAGELINE installs instead of stopping on its missing-file box.
dat="$(dirname "$exe")/../WAGELINE.DAT"
[[ -f "$dat" ]] && cp "$dat" "$workdir/WAGELINE.DAT"

tmux -L "$sock" -f /dev/null new-session -d -s idle -x 80 -y 25 -c "$workdir" \
  "exec env TERM=xterm-256color LC_ALL=C.UTF-8 '$exe'"
pid="$(tmux -L "$sock" list-panes -t idle -F '#{pane_pid}')"
[[ -n "$pid" ]] || fail "could not start the program"

# wageline installs WAGELINE and starts the host; Esc on the host's menu leaves it for the DOS
# prompt, where the machine is measured idle (start-up not counted).
sleep 1
tmux -L "$sock" send-keys -t idle Escape
sleep 1
cpu_ticks() {
  local st
  st="$(cat "/proc/$pid/stat")" || return 1
  read -r -a f <<<"${st##*) }"
  echo $(( f[11] + f[12] ))
}
start_ticks="$(cpu_ticks)" || fail "the program ended during start-up"
start_ns="$(cut -d' ' -f1 "/proc/$pid/schedstat" 2>/dev/null || echo '')"

sleep "$seconds"

if [[ ! -r "/proc/$pid/stat" ]]; then
  fail "the program ended before the $seconds seconds were up"
fi
end_ticks="$(cpu_ticks)" || fail "the program ended before the $seconds seconds were up"
end_ns="$(cut -d' ' -f1 "/proc/$pid/schedstat" 2>/dev/null || echo '')"
run_ns=""
if [[ -n "$start_ns" && -n "$end_ns" ]]; then run_ns=$(( end_ns - start_ns )); fi
hz="$(getconf CLK_TCK)"
hwm_kib="$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")"
screen="$(tmux -L "$sock" capture-pane -p -t idle)"

awk -v t="$(( end_ticks - start_ticks ))" -v hz="$hz" -v kib="$hwm_kib" -v secs="$seconds" \
    -v goal_cpu="$goal_cpu" -v goal_rss="$goal_rss_mib" -v run_ns="$run_ns" '
  BEGIN {
    cpu = t / hz
    rss = kib / 1024
    cpu_ok = cpu < goal_cpu
    rss_ok = rss < goal_rss
    printf "idle CPU at the DOS prompt over %d s: %.3f s (user + system); goal: under %.2f s: %s\n",
           secs, cpu, goal_cpu, cpu_ok ? "met" : "MISSED"
    if (run_ns != "") printf "  (time on the CPU by the scheduler'"'"'s count: %.4f s)\n", run_ns / 1e9
    printf "peak RSS: %.1f MiB; goal: under %d MiB: %s\n", rss, goal_rss, rss_ok ? "met" : "MISSED"
    exit (cpu_ok && rss_ok) ? 0 : 1
  }' || status=$?
if ! grep -q 'C:\\>' <<<"$screen"; then
  echo "idle-cpu: note: the screen did not show the C:\\> prompt:" >&2
  echo "$screen" >&2
fi
exit "${status:-0}"
