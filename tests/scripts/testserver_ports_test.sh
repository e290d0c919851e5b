#!/usr/bin/env bash
# The test server's two ports as a user starts servers side by side: by default the voice
# relay takes the game port plus 2 (where a client's voice chat talks), so a second server
# on that port cannot listen; with --voice-port the relay takes the port given (0: a free
# one) and the second server listens there. A voice port outside 0 to 65535 is refused.
#   testserver_ports_test.sh TESTSERVER PROTOCOL_SETTINGS
set -uo pipefail
server="$1"
settings="$2"
# shellcheck source=tests/scripts/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
pids=()
stop_all() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  pids=()
  rm -rf "$t"
}
trap stop_all EXIT

# Starts a server with the flags, its log in $t/NAME; waits until it listens or ends.
start() {
  local name="$1"
  shift
  "$server" --protocol-settings "$settings" "$@" >"$t/$name" 2>&1 &
  pids+=($!)
  local pid=$!
  for _ in $(seq 1 200); do
    grep -q "voice relay on\|no voice relay\|cannot listen" "$t/$name" && return
    kill -0 "$pid" 2>/dev/null || return
    sleep 0.05
  done
}
# The port of a "NAME on 127.0.0.1:PORT" line in the log, or nothing.
port_of() { sed -n "s/.*testserver: $2 on 127.0.0.1:\([0-9]*\).*/\1/p" "$t/$1" | head -n 1; }

# The default: the game port plus 2.
start a --port 0
game="$(port_of a listening)"
voice="$(port_of a "voice relay")"
[ -n "$game" ] || fail "the first server does not listen: $(cat "$t/a")"
[ "$voice" = "$((game + 2))" ] || fail "the voice relay is on ${voice:-no port}, not $game + 2"
[ -z "$game" ] || start b --port "$((game + 2))"
grep -q "cannot listen on 127.0.0.1:$((game + 2))" "$t/b" ||
  fail "a server on the first one's voice port listens: $(cat "$t/b")"

# Given: a free port, or the one named; the neighbour's game port stays free.
start c --port 0 --voice-port 0
game="$(port_of c listening)"
voice="$(port_of c "voice relay")"
if [ -z "$game" ] || [ -z "$voice" ]; then
  fail "--voice-port 0: no game or voice port: $(cat "$t/c")"
fi
if [ -n "$game" ] && [ "$voice" != "$((game + 2))" ]; then
  start d --port "$((game + 2))" --voice-port "$((game + 4))"
  [ "$(port_of d listening)" = "$((game + 2))" ] || fail "--voice-port: the neighbour cannot listen: $(cat "$t/d")"
  [ "$(port_of d "voice relay")" = "$((game + 4))" ] || fail "--voice-port N: the relay is not on N: $(cat "$t/d")"
fi

for bad in -1 65536 x ""; do
  status=0
  "$server" --voice-port "$bad" --help >/dev/null 2>"$t/err" || status=$?
  [ "$status" -eq 2 ] || fail "--voice-port '$bad': exit code $status, not 2"
done

finish
