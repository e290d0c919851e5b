#!/usr/bin/env bash
# The test server's flags as a user asks for them: --help prints every flag the server
# takes on standard output and exits 0; a flag it does not know, or a seat at rest it could
# never give, is refused with exit 2.
#   testserver_help_test.sh TESTSERVER
set -uo pipefail
server="$1"
# shellcheck source=tests/scripts/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

for flag in --help -h; do
  status=0
  "$server" "$flag" >"$t/out" 2>"$t/err" || status=$?
  [ "$status" -eq 0 ] || fail "$flag: exit code $status"
  [ ! -s "$t/err" ] || fail "$flag: wrote to standard error: $(cat "$t/err")"
  grep -q "^usage: testserver" "$t/out" || fail "$flag: no usage line: $(cat "$t/out")"
  for f in --port --voice-port --protocol-settings --secure-key --password --echo-gui-json --hour --weather --spawn \
    --camera --vehicle --call --dialog --feed --live-feed --remote-player --player-id --players --help; do
    grep -q -- "^ *\(-h, \)\?$f" "$t/out" || fail "$flag: $f is not described"
  done
done
# The camera request goes once the player has spawned: the help says so.
grep -A3 -- "--camera" "$t/out" | grep -q "sent when the player has spawned" ||
  fail "--help: --camera does not say it is sent when the player has spawned"

# The voice relay's port is the game port plus 2 unless given: the help says so.
grep -A3 -- "--voice-port N  " "$t/out" | grep -q "game port plus 2" ||
  fail "--help: --voice-port does not say the relay's port is the game port plus 2"

# A seat at rest waits for the client's records of the empty vehicle, which it sends only
# within 90 m of its player: a vehicle farther from the spawn is refused at once, saying why.
status=0
timeout 10 "$server" --port 0 --vehicle 453,210,-10,0,0 --seat-at-rest >"$t/out" 2>"$t/err" || status=$?
[ "$status" -eq 2 ] || fail "--seat-at-rest far from the spawn: exit code $status, not 2"
grep -q -- "--seat-at-rest needs the vehicle within 90 m of the spawn at 0.00,-20.00,1.00" "$t/err" ||
  fail "--seat-at-rest far from the spawn: does not say why: $(cat "$t/err")"

status=0
"$server" --bogus >"$t/out" 2>"$t/err" || status=$?
[ "$status" -eq 2 ] || fail "--bogus: exit code $status, not 2"
grep -q "testserver --help" "$t/err" || fail "--bogus: does not point to --help: $(cat "$t/err")"

finish
