#!/usr/bin/env bash
# Checks an installed Wageline (the tree of `cmake --install --prefix ROOT` or of `dpkg -x` of the
# package, or / after installing the package; programs in ROOT/bin or ROOT/usr/bin) from outside
# the source tree, as a new user: every file is there (the licences, the changelog, the README
# with its walk-through); the help names the data directory; the installed walk-through pays
# both employees in a data directory that the program makes itself with the shipped tax
# tables; the tables rebuild from the installed sources; the man pages render; every link of
# the installed README and manual leads somewhere.
set -euo pipefail
root=$(cd "${1:?usage: check-installed.sh ROOT}" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
prefix=$root
[ -x "$root/usr/bin/wageline" ] && prefix=$root/usr
doc=share/doc/wageline
programs=(wageline wlback wlclear wltax wlreport)
for f in "${programs[@]/#/bin/}" "${programs[@]/%/.1.gz}" share/wageline/WAGELINE.DAT \
  share/wageline/taxtables/2026/manifest.txt $doc/README.md $doc/manual.md $doc/copyright \
  $doc/changelog.gz $doc/scripts/walkthrough.script $doc/pictures/main-menu.png; do
  [[ $f == *.1.gz ]] && f=share/man/man1/$f
  [ -e "$prefix/$f" ] || { echo "check-installed: $f is not installed" >&2; exit 1; }
done
grep -q '^License: Expat$' "$prefix/$doc/copyright" && grep -q '^License: OFL-1.1$' "$prefix/$doc/copyright" ||
  { echo "check-installed: the copyright file lacks a licence" >&2; exit 1; }
"$src/scripts/check-doc-links.sh" "$prefix/$doc"/*.md ||
  { echo "check-installed: the installed documents have broken links" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work/home
unset WAGELINE_DATA XDG_DATA_HOME
mkdir -p "$HOME"
data=$HOME/.local/share/wageline

"$prefix/bin/wageline" --version
"$prefix/bin/wageline" --help | grep -qF "Without --dir the data is here: $data" ||
  { echo "check-installed: --help does not name $data" >&2; exit 1; }

"$prefix/bin/wageline" --date 2026-01-09 --script "$prefix/$doc/scripts/walkthrough.script" >screens.txt
cmp "$data/WAGELINE.DAT" "$prefix/share/wageline/WAGELINE.DAT"
checks=$(grep -c '^C' "$data/TILLBOX.REG" || true)
[ "$checks" = 2 ] || { echo "check-installed: $checks checks recorded, not 2" >&2; exit 1; }
grep -q $'^S\t\\[Payroll-401K\\]\t401K\t-100.00' "$data/TILLBOX.REG" ||
  { echo "check-installed: no 401(k) line on the second check" >&2; exit 1; }
if grep -q "Check Processing Stopped" screens.txt; then
  echo "check-installed: a check stopped" >&2
  exit 1
fi
# The journal holds both checks, and the reports read it from the same data directory.
"$prefix/bin/wlreport" register --from 2026-01-01 --to 2026-12-31 | grep -q "2 paychecks" ||
  { echo "check-installed: wlreport does not list the 2 checks" >&2; exit 1; }
"$prefix/bin/wlreport" reconcile --year 2026 | grep -q "No differences." ||
  { echo "check-installed: the reconciliation found differences" >&2; exit 1; }

"$prefix/bin/wltax" build "$prefix/share/wageline/taxtables/2026" rebuilt.DAT >/dev/null
cmp rebuilt.DAT "$prefix/share/wageline/WAGELINE.DAT"
"$prefix/bin/wltax" check "$prefix/share/wageline/WAGELINE.DAT" >/dev/null

for program in "${programs[@]}"; do
  page=$prefix/share/man/man1/$program.1.gz
  warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || { echo "check-installed: $page: $warnings" >&2; exit 1; }
done
echo "check-installed: the installed Wageline in $root paid 2 employees from $work"
