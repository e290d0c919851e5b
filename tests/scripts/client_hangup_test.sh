#!/usr/bin/env bash
# A hangup (the terminal closed) ends the client as an interrupt does: with its last
# line and exit code 0.
#   client_hangup_test.sh CLIENT
set -uo pipefail
client="$1"
t="$(mktemp -d)"
pid=""
cleanup() {
  [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null
  rm -rf "$t"
}
trap cleanup EXIT

"$client" --headless --data-home "$t/data" >"$t/out" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  grep -q "client: game view" "$t/out" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "client: game view" "$t/out" || { cat "$t/out"; echo "FAIL: the client did not start"; exit 1; }
kill -HUP "$pid"
status=0
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
wait "$pid" || status=$?
pid=""
cat "$t/out"
[ "$status" -eq 0 ] || { echo "FAIL: exit code $status after SIGHUP"; exit 1; }
grep -q "^client: ran [0-9]* frames" "$t/out" || { echo "FAIL: no last line after SIGHUP"; exit 1; }
echo "ok"
