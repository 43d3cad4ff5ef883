#!/usr/bin/env bash
# wlback started without a directory for a floppy drive can only end in "Drive Not Ready": it
# then says to start it with --drive-a DIR, after the terminal is given back so that the line
# stays in view. Started with a drive it says nothing of the kind and backs up.
set -euo pipefail
wlback=${1:?usage: wlback_warning_test.sh BUILD_DIR}/apps/wlback
tax=$1/WAGELINE.DAT
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
warning="wlback: no directory was given for drive A: or B:, so neither is ready: start it with --drive-a DIR to back up into the directory DIR"

# "2. Backup Payroll Data", "1. Drive A:", Enter to the disk notice, then Esc out of what follows.
printf 'wait 3\ntype 2\ntype 1\nkey Enter\nwait 3\ndump\nkey Esc\nkey Esc\n' >"$work/backup.script"

# name | options (DRIVE: a fresh directory) | the warning? | shown on the screen
cases=(
  "no drive||yes|Drive Not Ready"
  "drive A:|--drive-a DRIVE|no|Backup Complete!"
  "drive B: only|--drive-b DRIVE|no|Drive Not Ready"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r case_name options want_warning shown <<<"$entry"
  rm -rf "$work/data" "$work/drive"
  mkdir -p -m 700 "$work/data" "$work/drive"
  cp "$tax" "$work/data/"
  status=0
  # shellcheck disable=SC2086
  "$wlback" --dir "$work/data" ${options//DRIVE/$work/drive} --date 2026-01-09 \
    --script "$work/backup.script" >"$work/screen" 2>"$work/err" || status=$?
  [ "$status" = 0 ] || fail "exit status $status"
  grep -qF "$shown" "$work/screen" || fail "the screen does not show $shown"
  if [ "$want_warning" = yes ]; then
    [ "$(cat "$work/err")" = "$warning" ] || fail "said: $(cat "$work/err")"
  else
    [ ! -s "$work/err" ] || fail "said: $(cat "$work/err")"
  fi
  if [ "$shown" = "Backup Complete!" ] && [ ! -f "$work/drive/WAGELINE.TXT" ]; then
    fail "no employee file on the drive"
  fi
done

# In a terminal: the line comes after the program has left the alternate screen.
rm -rf "$work/data" && mkdir -p -m 700 "$work/data" && cp "$tax" "$work/data/"
(sleep 1; printf '\033'; sleep 1.5) | TERM=xterm-256color timeout 20 \
  script -qfec "stty rows 25 cols 80; '$wlback' --dir '$work/data'" "$work/typescript" >/dev/null ||
  fail "wlback in a terminal did not end"
leave=$'\e[?1049l'
output=$(cat "$work/typescript")
after=${output#*"$leave"}
case_name="in a terminal"
[ "$after" != "$output" ] || fail "the alternate screen was never left"
[[ $after == *"$warning"* ]] || fail "the line is not shown after the terminal is given back"

finish wlback_warning_test "$((${#cases[@]} + 1))"
