# Sourced by the script tests: a temporary folder $t, removed on exit; fail to report and
# count a failure; finish to end with "ok" and 0, or 1 after any failure.
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  ((failures == 0)) && echo ok
  exit $((failures > 0))
}
