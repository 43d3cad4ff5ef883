#!/usr/bin/env bash
# Every relative link of the README and of docs/ leads to a file and a heading that exist; and
# the checker finds the broken links planted in a small page (a missing file, a missing heading
# here and in another page, a repeated heading's second anchor), and none inside code.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
check=$src/scripts/check-doc-links.sh
"$check" "$src/README.md" "$src"/docs/*.md

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/other.md" <<'PAGE'
# Other page
## Edit SDI/LWH
PAGE
cat >"$work/page.md" <<'PAGE'
# A page
[fine](#a-page) [fine](other.md) [fine](other.md#edit-sdilwh) [fine](#twice-1)
[missing file](gone.md#a-page)
[missing here](#nowhere)
[missing there](other.md#a-page)
[web](https://example.invalid/x.md) `[code](gone-too.md)`
```
[in a block](gone-as-well.md)
```
## Twice
## Twice
PAGE
status=0
"$check" "$work/page.md" 2>"$work/found" || status=$?
expected="$work/page.md:3: gone.md#a-page: no such file
$work/page.md:4: #nowhere: no such heading in page.md
$work/page.md:5: other.md#a-page: no such heading in other.md"
if [ "$status" != 1 ] || [ "$(cat "$work/found")" != "$expected" ]; then
  echo "FAIL: the checker said (status $status):" >&2
  cat "$work/found" >&2
  exit 1
fi
echo "doc_links_test: the documents' links hold, and the checker finds 3 of 3 broken ones"
