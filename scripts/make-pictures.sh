#!/usr/bin/env bash
# Renders the README's pictures (docs/pictures/*.png) from the walk-through script: each line
# "# picture: NAME" of docs/scripts/walkthrough.script becomes a picture of the screen at that
# point. Needs a build with libpng (./test.sh makes one); BUILD_DIR defaults to build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake --build "$build" --target wageline taxfile >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" docs/pictures
cp "$build/WAGELINE.DAT" "$work/data/"
sed -E "s|^# picture: ([a-z-]+)$|wait 3\ndump png $PWD/docs/pictures/\1.png|" \
  docs/scripts/walkthrough.script >"$work/pictures.script"
"$build/apps/wageline" --dir "$work/data" --date 2026-01-09 --script "$work/pictures.script" \
  >/dev/null
grep -E '^# picture: ' docs/scripts/walkthrough.script | sed 's/^# picture: /docs\/pictures\//; s/$/.png/'
