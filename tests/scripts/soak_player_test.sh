#!/usr/bin/env bash
# The random player's scenarios as the client and the test server take them: for a run of
# seeds, the scenario is the same each time it is drawn, its input script passes the
# client's check, and every server call its marks send passes the test server's feed
# check; then its oracle on logs made up for it (tools/soak/oracle_test.py).
#   soak_player_test.sh SOURCE CLIENT TESTSERVER SAMPLE_WORLD_FILES
set -uo pipefail
source_dir="$1"
client="$2"
server="$3"
world="$4"
# shellcheck source=tests/scripts/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"
soak=(python3 "$source_dir/tools/soak/soak.py" --build "$(dirname "$client")")
layout="$world/data/touchscreen.json"
[ -f "$layout" ] || fail "no sample world in $world"

# 21002: a bike seat while dying whose death was drawn before the move began.
for seed in 1 2 3 5 8 13 21 34 55 89 144 233 21002; do
  "${soak[@]}" show "$seed" >"$t/a" 2>&1 || fail "seed $seed: show failed: $(tail -n 3 "$t/a")"
  "${soak[@]}" show "$seed" >"$t/b" 2>&1
  cmp -s "$t/a" "$t/b" || fail "seed $seed: drawn twice, two scenarios"
  # The script is what lies between the comment header lines and the calls.
  sed -n '/^# The random player/,/^$/p' "$t/a" >"$t/script.txt"
  grep -q "^+1 mark begin" "$t/script.txt" || fail "seed $seed: no script in: $(head -n 5 "$t/a")"
  out="$("$client" --check --headless --input "$t/script.txt" 2>&1)" || fail "seed $seed: the client refuses its script: $out"
  sed -n 's/^# calls at [a-z0-9]*: //p' "$t/a" >"$t/feed.txt"
  [ -s "$t/feed.txt" ] || fail "seed $seed: no server calls"
  out="$("$server" --feed "$t/feed.txt" --help 2>&1 >/dev/null)" || fail "seed $seed: the test server refuses a call: $out"
done
# The same seed with moves left out draws without them.
"${soak[@]}" --leave-out dive_until_drowned,fall show 1 >"$t/left" 2>&1
! grep -q "^# moves:.*\(dive until drowned\|fall\)" "$t/left" || fail "--leave-out: a move left out is drawn"
"${soak[@]}" --leave-out no_such_move show 1 >"$t/bad" 2>&1 && fail "--leave-out no_such_move: taken"
# A build without the sample world is named, not a traceback.
python3 "$source_dir/tools/soak/soak.py" --build "$t/no-build" show 1 >"$t/none" 2>&1 && fail "a build with no sample world: taken"
grep -q "no sample world in $t/no-build" "$t/none" && ! grep -q Traceback "$t/none" ||
  fail "a build with no sample world: $(tail -n 3 "$t/none")"

python3 "$source_dir/tools/soak/oracle_test.py" >"$t/oracle" 2>&1 || fail "the oracle's own test: $(tail -n 20 "$t/oracle")"
finish
