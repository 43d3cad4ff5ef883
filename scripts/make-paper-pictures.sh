#!/usr/bin/env bash
# Renders the pictures of the printed pages for the README and the manual: the README's
# walk-through (docs/scripts/walkthrough.script) pays its two employees, Tillbox prints their
# checks, wlreport writes the W-2 copies, and pdftoppm (poppler-utils) makes PNGs of them:
# docs/pictures/printed-check.png (the first check with its two stubs) and
# docs/pictures/w2-copy.png (Copy B of the first employee). BUILD_DIR defaults to build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
command -v pdftoppm >/dev/null || { echo "make-paper-pictures.sh: needs pdftoppm (poppler-utils)" >&2; exit 1; }
cmake --build "$build" --target wageline wlreport taxfile >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" docs/pictures
cp "$build/WAGELINE.DAT" "$work/data/"
"$build/apps/wageline" --dir "$work/data" --date 2026-01-09 \
  --script docs/scripts/walkthrough.script >/dev/null
# In Tillbox's menu: Print Checks (above Exit), Enter to print every new check, close the message.
printf 'key End\nkey Up\nkey Enter\nkey Enter\nkey Enter\nkey Esc\n' >"$work/print.script"
"$build/apps/wageline" --dir "$work/data" --date 2026-01-09 --script "$work/print.script" \
  >/dev/null
"$build/apps/wlreport" --dir "$work/data" w2 --year 2026 --pdf "$work/w2.pdf" >/dev/null
pdftoppm -png -r 72 -f 1 -l 1 -singlefile "$work/data/C0001001.PDF" docs/pictures/printed-check
# The top left quarter of the first page: Copy B.
pdftoppm -png -r 120 -f 1 -l 1 -x 0 -y 0 -W 510 -H 600 -singlefile "$work/w2.pdf" \
  docs/pictures/w2-copy
echo docs/pictures/printed-check.png
echo docs/pictures/w2-copy.png
