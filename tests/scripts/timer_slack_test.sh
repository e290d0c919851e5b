#!/usr/bin/env bash
# timer_slack as the test commands use it: the command and what it starts run with the
# slack given, the command's exit code is timer_slack's, and a slack or a command it
# cannot use is refused with its reason.
#   timer_slack_test.sh TIMER_SLACK
set -uo pipefail
slack="$1"
# shellcheck source=tests/scripts/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

# The command's own slack and its child's.
out="$("$slack" 1000000 sh -c 'cat /proc/self/timerslack_ns; sh -c "cat /proc/self/timerslack_ns"')"
[ "$out" = "$(printf '1000000\n1000000')" ] || fail "slack seen by the command and its child: $out"

status=0
"$slack" 2000 sh -c 'exit 7' || status=$?
[ "$status" -eq 7 ] || fail "the command's exit code 7 came back as $status"

# Refused: exit code, then arguments.
while IFS='|' read -r want args; do
  status=0
  # shellcheck disable=SC2086
  "$slack" $args >"$t/out" 2>"$t/err" || status=$?
  [ "$status" -eq "$want" ] || fail "'$args': exit code $status, not $want"
  [ -s "$t/err" ] || fail "'$args': says nothing on standard error"
  [ ! -s "$t/out" ] || fail "'$args': wrote to standard output"
done <<'CASES'
2|1000000
2|abc true
2|0 true
2|-5 true
2|12x true
2|2000000000 true
127|1000 /nonexistent/program
CASES

finish
