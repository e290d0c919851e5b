#!/usr/bin/env bash
# stall_watch as the flake hunt uses it: while it is stopped for two seconds its thread cannot
# wake, and once it runs again it reports the core and a wake-up at least that late; arguments
# it cannot use are refused with its reason.
#   stall_watch_test.sh STALL_WATCH
set -uo pipefail
watch="$1"
# shellcheck source=tests/scripts/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

# Waits (bounded) until the file has a line matching the pattern.
wait_for() {
  local i
  for ((i = 0; i < 600; ++i)); do
    grep -Eq "$2" "$1" && return 0
    sleep 0.1
  done
  return 1
}

core=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
"$watch" 0.5 "$core" >"$t/out" 2>"$t/err" &
pid=$!
if wait_for "$t/err" "^stall_watch: watching core $core\$"; then
  kill -STOP "$pid"
  sleep 2
  kill -CONT "$pid"
  # The machine may add late wake-ups of its own; the stop's is at least 1.95 s.
  wait_for "$t/out" "^[0-9]{2}:[0-9]{2}:[0-9]{2} cpu $core woke ([2-9]|1\.9[5-9]|[1-9][0-9]+)[0-9.]* s late\$" ||
    fail "stopped 2 s, no wake-up reported at least that late: $(cat "$t/out")"
else
  fail "it never said it watches core $core: $(cat "$t/err")"
fi
kill "$pid"
wait "$pid" 2>/dev/null

# Refused: exit code 2, a reason on standard error, nothing on standard output.
while read -r args; do
  status=0
  # shellcheck disable=SC2086
  "$watch" $args >"$t/out" 2>"$t/err" || status=$?
  [ "$status" -eq 2 ] || fail "'$args': exit code $status, not 2"
  [ -s "$t/err" ] || fail "'$args': says nothing on standard error"
  [ ! -s "$t/out" ] || fail "'$args': wrote to standard output"
done <<'CASES'
1
0 1
abc 1
CASES

finish
