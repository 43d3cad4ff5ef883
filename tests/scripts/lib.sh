# What the scripts' tests share, sourced by each: a scratch folder $work removed at the end;
# `fail MESSAGE`, which counts a failure of the case named $case_name; `finish NAME CASES`,
# which prints the count and fails the test when a case failed.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
case_name=
fail() {
  echo "FAIL${case_name:+ [$case_name]}: $*" >&2
  failures=$((failures + 1))
}
finish() {
  echo "$1: $2 cases, $failures failed"
  [ "$failures" = 0 ]
}
