#!/usr/bin/env bash
# Checks the Debian package as Debian and a new user would (as root: it installs and removes
# it): lintian finds no error and no warning; apt installs it; the installed Wageline works
# (scripts/check-installed.sh on /); removing it leaves none of its files behind.
set -euo pipefail
package=$(cd "$(dirname "${1:?usage: check-package.sh PACKAGE.deb}")" && pwd)/$(basename "$1")
src=$(cd "$(dirname "$0")/.." && pwd)
export DEBIAN_FRONTEND=noninteractive

dpkg-deb --info "$package" | grep -E '^ (Package|Version|Depends):'
lintian --allow-root --fail-on error,warning "$package"

if ! apt-get install -y -qq --reinstall "$package" >/dev/null; then
  # The lists may be older than the package's dependencies: once more with fresh ones.
  apt-get update -qq
  apt-get install -y -qq --reinstall "$package" >/dev/null
fi
"$src/scripts/check-installed.sh" /
apt-get purge -y -qq wageline >/dev/null

left=()
while read -r path; do
  path=/${path#./}
  case "$path" in
    */) [[ $path == *wageline* ]] && [ -e "$path" ] && left+=("$path") ;;
    *) [ -e "$path" ] || [ -L "$path" ] && left+=("$path") ;;
  esac
done < <(dpkg-deb --contents "$package" | awk '{ print $6 }')
if [ ${#left[@]} -gt 0 ]; then
  echo "check-package: removing the package left ${left[*]}" >&2
  exit 1
fi
echo "check-package: $(basename "$package") passes lintian, installs, works and removes cleanly"
