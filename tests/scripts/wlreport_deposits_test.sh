#!/usr/bin/env bash
# wlreport's deposits ledger through the executable itself: a deposit is recorded while another
# program holds the data directory for its whole run (as wageline does); many deposits recorded
# at once are each either recorded or refused, never lost and never written twice; the reports
# fit 80 columns.
set -euo pipefail
build=${1:?usage: wlreport_deposits_test.sh BUILD_DIR SCRIPTED_DATA_DIR}
data=${2:?usage: wlreport_deposits_test.sh BUILD_DIR SCRIPTED_DATA_DIR}
wlreport=$build/apps/wlreport
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
cases=0

fresh() {
  rm -rf "$work/d"
  mkdir -p "$work/d"
  cp "$data"/WAGELINE.* "$work/d/"
}

# The directory held by another program for the whole of its run (here flock(1) on its lock
# file, as wageline holds it): a deposit is recorded all the same, for no program of the data
# directory but wlreport writes the ledger.
cases=$((cases + 1))
case_name="held"
fresh
"$wlreport" --dir "$work/d" deposit add --date 2026-02-13 --amount 100 >/dev/null
touch "$work/d/.wageline.lock"
flock --no-fork -x "$work/d/.wageline.lock" sleep 30 &
holder=$!
sleep 0.3
status=0
"$wlreport" --dir "$work/d" deposit add --date 2026-03-13 --amount 200 >"$work/out" 2>"$work/err" ||
  status=$?
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/err")"
[ "$(grep -c '^D' "$work/d/WAGELINE.DEP")" = 2 ] || fail "not two deposits"

# Many at once: each recorded or refused as in use; the ledger holds exactly those recorded.
cases=$((cases + 1))
case_name="at once"
fresh
pids=()
for i in $(seq 1 16); do
  "$wlreport" --dir "$work/d" deposit add --date 2026-02-13 --amount "$i.00" --quarter 2026Q1 \
    >"$work/out.$i" 2>"$work/err.$i" &
  pids+=($!)
done
recorded=()
for i in $(seq 1 16); do
  s=0
  wait "${pids[$((i - 1))]}" || s=$?
  if [ "$s" = 0 ]; then
    recorded+=("$i.00")
  elif [ "$s" != 1 ] || ! grep -q "is being changed by another wlreport" "$work/err.$i"; then
    fail "deposit $i: status $s: $(cat "$work/err.$i")"
  fi
done
want=$(printf '%s\n' "${recorded[@]}" | sort -n)
got=$(sed -n 's/.*\tamount=\([0-9.]*\)\t.*/\1/p' "$work/d/WAGELINE.DEP" | sort -n)
[ "$want" = "$got" ] || fail "recorded [$(echo "$want" | tr '\n' ' ')], ledger [$(echo "$got" | tr '\n' ' ')]"
[ "${#recorded[@]}" -ge 1 ] || fail "nothing was recorded"

# The returns and the deposits fit an 80-column terminal; --wide keeps rows whole.
cases=$((cases + 1))
case_name="80 columns"
fresh
for report in "941 --quarter 2026Q1" "940 --year 2026" "deposits --year 2026 --due --date 2026-06-30" \
  "w2 --year 2026" "register --from 2026-01-01 --to 2026-03-31" "reconcile --year 2026"; do
  # shellcheck disable=SC2086
  "$wlreport" --dir "$work/d" $report >"$work/out" 2>/dev/null || true
  [ -s "$work/out" ] || fail "$report printed nothing"
  long=$(awk 'length($0) > 80' "$work/out" | head -1)
  [ -z "$long" ] || fail "$report: a line of more than 80 columns: $long"
done
"$wlreport" --dir "$work/d" --wide register --from 2026-01-01 --to 2026-01-31 >"$work/out"
awk 'length($0) > 80 { found = 1 } END { exit !found }' "$work/out" || fail "--wide wrapped the rows"

finish wlreport_deposits "$cases"
