#!/usr/bin/env bash
# Checks every relative link of the given Markdown files: the file it names exists (relative to
# the linking file) and, with #anchor, the heading it names is in that file (or in the linking
# file itself for a bare #anchor). Anchors are made from headings as the usual Markdown
# renderers make them: lower case, punctuation other than '-' and '_' left out, spaces as '-',
# a repeated heading numbered -1, -2, ... Links to web addresses and inside code are not looked
# at. Prints each broken link as FILE:LINE: TARGET: WHY and exits 1 when there is one.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: check-doc-links.sh FILE.md..." >&2; exit 2; }

# The anchors of a Markdown file, one per line.
anchors() {
  awk '
    /^(```|~~~)/ { fenced = !fenced; next }
    fenced { next }
    /^#+ / {
      h = $0
      sub(/^#+ +/, "", h)
      sub(/ +#+ *$/, "", h)
      h = tolower(h)
      gsub(/[^a-z0-9 _-]/, "", h)
      gsub(/ /, "-", h)
      if (h in seen) { n = seen[h]++; print h "-" n } else { seen[h] = 1; print h }
    }
  ' "$1"
}

# The relative links of a Markdown file, as LINE<TAB>TARGET.
links() {
  awk '
    /^(```|~~~)/ { fenced = !fenced; next }
    fenced { next }
    {
      line = $0
      gsub(/`[^`]*`/, "", line)  # inline code
      while (match(line, /\]\([^) ]+\)/)) {
        target = substr(line, RSTART + 2, RLENGTH - 3)
        line = substr(line, RSTART + RLENGTH)
        if (target ~ /^[a-z]+:/) continue
        print NR "\t" target
      }
    }
  ' "$1"
}

broken=0
for file in "$@"; do
  dir=$(dirname "$file")
  while IFS=$'\t' read -r line target; do
    path=${target%%#*}
    anchor=
    [[ $target == *"#"* ]] && anchor=${target#*#}
    linked=$file
    if [ -n "$path" ]; then
      linked=$dir/$path
      if [ ! -e "$linked" ]; then
        echo "$file:$line: $target: no such file" >&2
        broken=1
        continue
      fi
    fi
    if [ -n "$anchor" ] && ! anchors "$linked" | grep -qxF -- "$anchor"; then
      echo "$file:$line: $target: no such heading in $(basename "$linked")" >&2
      broken=1
    fi
  done < <(links "$file")
done
exit "$broken"
