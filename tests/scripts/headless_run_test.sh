#!/usr/bin/env bash
# A new player's first runs with no display, driven by an input script: the launcher finds
# the local web API, offers the sample world's real size, downloads it into the data folder
# and shows the start screen; the player types a name, plays, and walks in the town. The
# next run finds nothing to download, opens an outside link (to a stand-in browser opener),
# plays with the stored name and drives the car; a third player's "Позже" sends the app to
# the background and leaves the prompt; last, the README's example script (docs/input-script.md)
# closes the inventory the run command's feed opens before it drives. The test server's log holds what the client sent:
# the player's walk and the car's drive.
# The default output holds the client's lines, errors and chat only (the launcher's failed
# fetches among the errors); --verbose lines are whole.
#   headless_run_test.sh SOURCE_DIR CLIENT TESTSERVER WEBAPI MAKE_WEBAPI_ROOT
set -uo pipefail
source_dir="$1"
client="$2"
testserver="$3"
webapi="$4"
make_root="$5"
t="$(mktemp -d)"
server_pid=""
webapi_pid=""
cleanup() {
  for pid in $server_pid $webapi_pid; do
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$t"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Waits up to 10 s for TEXT in LOG; prints the first matching line.
line_of() {
  for _ in $(seq 1 100); do
    grep -a -m1 "$2" "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The web API's folder as the run command makes it, served on a free port.
"$make_root" --scramble "$source_dir/config/stream_scramble.ini" --sample "$source_dir/tools/webapi/sample" \
  "$t/root" >/dev/null || { echo "FAIL: the web API's folder was not made"; exit 1; }
"$webapi" --root "$t/root" --port 0 >"$t/webapi.log" 2>&1 &
webapi_pid=$!
web="$(line_of "$t/webapi.log" "serving" | grep -o 'http://127.0.0.1:[0-9]*/')" ||
  { cat "$t/webapi.log"; echo "FAIL: the web API did not start"; exit 1; }
# One catalogue the runs never open is broken: its failed fetch is for the player to see.
printf '{"broken": ' >"$t/root/client/smi_editor_body.json"

# The player's launcher settings point at it (the primary address answers nothing).
mkdir -p "$t/home/files/config" "$t/shots"
sed -e "s#\"primaryBaseAddress\": \"[^\"]*\"#\"primaryBaseAddress\": \"http://127.0.0.1:1/\"#" \
  -e "s#\"backupBaseAddress\": \"[^\"]*\"#\"backupBaseAddress\": \"$web\"#" \
  -e "s#\"downloadBaseAddress\": \"[^\"]*\"#\"downloadBaseAddress\": \"${web}cdn/\"#" \
  "$source_dir/config/launcher.json" >"$t/home/files/config/launcher.json"

# The launcher's controls at 1280 x 720: the start screen's first outside link and the
# update prompt's "Позже".
link_x=1154
link_y=231
later_x=474
later_y=405

# Starts the test server on a free port with the given flags; sets server_port.
start_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  "$testserver" --port 0 --protocol-settings "$source_dir/config/protocol.json" --echo-gui-json "$@" \
    >"$t/server.log" 2>&1 &
  server_pid=$!
  server_port="$(line_of "$t/server.log" "listening on" | grep -o ':[0-9]*$' | tr -d :)" ||
    { cat "$t/server.log"; echo "FAIL: the test server did not start"; exit 1; }
}
# The y of the first and the last position the server logged for records of KIND.
travelled() {
  grep -a "testserver: $1" "$t/server.log" | sed 's/.* at //' | awk -F, 'NR == 1 { a = $2 } { b = $2 } END { print b - a }'
}

# 1. First run: the download, the start screen, a name, the game, a walk. No display and no
#    --headless: the client says it runs headless. No sound device is forced away.
start_server --spawn 20,0,-20,1,0 --vehicle 400,3,-20,1,0
cat >"$t/first.txt" <<SCRIPT
1 wait AcceptViewController 1800
+20 shot $t/shots/1-update-prompt.png
+1 tap 806 405
+1 wait StartViewController 1800
+20 shot $t/shots/2-start-screen.png
# A new player: the first name, the surname box, the surname; they are joined.
+1 tap 304 256
+3 text Ivan
+1 key Return
+3 tap 304 360
+3 text Ivanov
+1 key Return
+5 shot $t/shots/3-named.png
+1 tap 354 495
+1 wait playing 3600
+60 shot $t/shots/4-in-the-game.png
+1 key W 30
+40 shot $t/shots/5-walked.png
+1 quit
SCRIPT
status=0
(cd "$t" && env -u DISPLAY -u WAYLAND_DISPLAY -u ALSOFT_DRIVERS timeout 240 "$client" --server "127.0.0.1:$server_port" \
  --data-home "$t/home" --input "$t/first.txt" >"$t/first.out" 2>"$t/first.err") || status=$?
[ "$status" -eq 0 ] || fail "first run: exit code $status: $(cat "$t/first.out" "$t/first.err")"
grep -q "^client: no display found (DISPLAY and WAYLAND_DISPLAY are not set), so the game view is headless" "$t/first.out" ||
  fail "first run: did not say it fell back to headless"
grep -q "^client: in the game on 127.0.0.1:$server_port" "$t/first.out" || fail "first run: not in the game"
# The served world is in the data folder, byte for byte (the launcher skips etc2 files).
for f in data.zip models/vornix.img data/timecyc.json data/colorcycle.dat texdb/vx_town.dxt.zip; do
  cmp -s "$t/root/cdn/files/$f" "$t/home/files/$f" || fail "first run: files/$f was not downloaded whole"
done
[ ! -e "$t/home/files/texdb/vx_town.etc2.zip" ] || fail "first run: downloaded an etc2 file"
walked="$(travelled "on foot")"
awk -v d="$walked" 'BEGIN { exit !(d > 2) }' || fail "first run: the player did not walk north (moved $walked m)"
! grep -a -q "testserver: driver of" "$t/server.log" || fail "first run: the player drove, not walked"
# The default output: no raw lines, no empty debug lines, no sound libraries' complaints.
grep -a -q -e "^Streaming uses" -e "^\[Debug\]: *$" -e "ALSA lib" -e "AL lib" "$t/first.out" "$t/first.err" &&
  fail "first run: noise in the default output: $(grep -a -e "^Streaming uses" -e "^\[Debug\]: *$" -e "ALSA lib" -e "AL lib" "$t/first.out" "$t/first.err" | head -3)"
# No assertion and no path-graph lines; without a sound device voice says once that it runs
# silent.
grep -a -q -e "ASSERT FAILED" -e "PreparePathData" -e "FloodFill groups" "$t/first.out" &&
  fail "first run: debug lines in the default output: $(grep -a -e "ASSERT FAILED" -e "PreparePathData" -e "FloodFill" "$t/first.out" | head -3)"
if grep -a -q "no audio output" "$t/first.out"; then
  [ "$(grep -a -c "voice chat: no sound device, voice runs silent" "$t/first.out")" -eq 1 ] ||
    fail "first run: no sound device, and voice did not say once that it runs silent"
fi
# The launcher's failures show by default: the unreached primary address and the broken
# catalogue, each in one line.
[ "$(grep -a -c "^\[Error\]: http://127.0.0.1:1/ is not reached, trying another$" "$t/first.out")" -eq 1 ] ||
  fail "first run: the unreached primary address is not one line of the default output: $(grep -a "not reached" "$t/first.out")"
[ "$(grep -a -c "^\[Error\]: Не удалось загрузить: " "$t/first.out")" -eq 1 ] ||
  fail "first run: the broken catalogue is not one line of the default output: $(grep -a "загрузить" "$t/first.out")"
for f in 1-update-prompt 2-start-screen 3-named 4-in-the-game 5-walked; do
  [ -s "$t/shots/$f.png" ] || fail "first run: no screenshot $f"
done
before="$(cd "$t/home/files" && find . -path ./config -prune -o -type f -printf '%p %s %T@\n' | LC_ALL=C sort)"

# 2. Second run: nothing to download (the start screen comes without a prompt, and no game
#    file changes); the first outside link goes to the browser opener (a stand-in first on
#    the PATH that writes down what it is given); the stored name plays at once, the server
#    seats the player in the car.
start_server --spawn 20,0,-20,1,0 --vehicle 400,3,-20,1,0,0
mkdir -p "$t/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s/opened.txt"\n' "$t" >"$t/bin/xdg-open"
chmod +x "$t/bin/xdg-open"
cat >"$t/second.txt" <<SCRIPT
1 wait StartViewController 1800
+20 shot $t/shots/6-start-again.png
+1 tap $link_x $link_y
+15 tap 354 495
+1 wait playing 3600
+60 shot $t/shots/7-in-the-car.png
+1 key W 90
+90 shot $t/shots/8-driven.png
+1 quit
SCRIPT
status=0
(cd "$t" && PATH="$t/bin:$PATH" timeout 240 "$client" --headless --verbose --server "127.0.0.1:$server_port" \
  --data-home "$t/home" --input "$t/second.txt" >"$t/second.out" 2>"$t/second.err") || status=$?
[ "$status" -eq 0 ] || fail "second run: exit code $status: $(grep -v "^\[" "$t/second.out" | tail -5; cat "$t/second.err")"
after="$(cd "$t/home/files" && find . -path ./config -prune -o -type f -printf '%p %s %T@\n' | LC_ALL=C sort)"
changed="$(diff <(echo "$before") <(echo "$after") | grep '^<' | head -3)"
[ -z "$changed" ] || fail "second run: game files changed: $changed"
driven="$(travelled "driver of vehicle 1")"
awk -v d="$driven" 'BEGIN { exit !(d > 10) }' || fail "second run: the car was not driven north (moved $driven m)"
# Every log line whole: none runs into the next.
grep -a -n -E '.\[(Debug|Error|DBG-2)\]' "$t/second.out" | head -3 | grep -q . &&
  fail "second run: glued log lines: $(grep -a -n -E '.\[(Debug|Error|DBG-2)\]' "$t/second.out" | head -3)"
for f in 6-start-again 7-in-the-car 8-driven; do
  [ -s "$t/shots/$f.png" ] || fail "second run: no screenshot $f"
done
first_link="$(grep -o '"https://[^"]*"' "$source_dir/config/launcher.json" | head -1 | tr -d '"')"
[ "$(cat "$t/opened.txt" 2>/dev/null)" = "$first_link" ] ||
  fail "second run: the browser opener got '$(cat "$t/opened.txt" 2>/dev/null)', not the first link $first_link"

# 3. A new player who answers the update prompt with "Позже": the app goes to the background
#    (headless: no window to minimise) and the prompt is still there afterwards.
mkdir -p "$t/later/files/config"
cp "$t/home/files/config/launcher.json" "$t/later/files/config/"
cat >"$t/third.txt" <<SCRIPT
1 wait AcceptViewController 1800
+20 tap $later_x $later_y
+30 shot $t/shots/9-later.png
+1 wait AcceptViewController 5
+1 quit
SCRIPT
status=0
(cd "$t" && timeout 120 "$client" --headless --verbose --server "127.0.0.1:$server_port" --data-home "$t/later" \
  --input "$t/third.txt" >"$t/third.out" 2>"$t/third.err") || status=$?
[ "$status" -eq 0 ] || fail "third run: exit code $status: $(grep -v "^\[" "$t/third.out" | tail -5; cat "$t/third.err")"
grep -a -q "app: sent to the background" "$t/third.out" || fail "third run: \"Позже\" did not send the app to the background"
[ ! -e "$t/later/files/data.zip" ] || fail "third run: \"Позже\" downloaded the game files"

# 4. The README's example run: the example script of docs/input-script.md, as the page
#    gives it, against the servers as the run command starts them (the sample feed, the car):
#    a new player downloads, names himself, waits for the inventory the feed opens, closes
#    it, and only then drives. The server has the close before any record of the car moving.
start_server --spawn 20,0,-20,1,0 --vehicle 400,3,-20,1,0,0 --feed "$source_dir/tools/testserver/sample-feed.txt"
mkdir -p "$t/example/files/config" "$t/example-shots"
cp "$t/home/files/config/launcher.json" "$t/example/files/config/"
awk '/^## Example: the first run of a new player/ { on = 1; next }
     on && /^    / { sub(/^    /, ""); print; seen = 1; next }
     on && seen && /^[^ ]/ { exit }' "$source_dir/docs/input-script.md" >"$t/example.txt"
grep -q "shot driven.png" "$t/example.txt" || fail "the example: no script with driven.png in docs/input-script.md"
status=0
(cd "$t/example-shots" && timeout 300 "$client" --headless --server "127.0.0.1:$server_port" --data-home "$t/example" \
  --input "$t/example.txt" >"$t/example.out" 2>"$t/example.err") || status=$?
[ "$status" -eq 0 ] || fail "the example: exit code $status: $(tail -5 "$t/example.out"; cat "$t/example.err")"
close_line="$(grep -a -n 'GUI-JSON from port [0-9]* for screen 33: {"t":16}' "$t/server.log" | head -1 | cut -d: -f1)"
moved_line="$(grep -a -n "testserver: driver of vehicle 1 at" "$t/server.log" |
  awk -F'at ' '{ split($2, p, ","); if (p[2] > -19) { sub(/:.*/, ""); print; exit } }')"
[ -n "$close_line" ] || fail "the example: the inventory was not closed"
[ -n "$moved_line" ] || fail "the example: the car did not move"
if [ -n "$close_line" ] && [ -n "$moved_line" ]; then
  ((close_line < moved_line)) || fail "the example: the car moved (log line $moved_line) before the inventory was closed (line $close_line)"
fi
driven="$(travelled "driver of vehicle 1")"
awk -v d="$driven" 'BEGIN { exit !(d > 10) }' || fail "the example: the car was not driven north (moved $driven m)"
for f in prompt start in-the-car inventory driven; do
  [ -s "$t/example-shots/$f.png" ] || fail "the example: no screenshot $f.png"
done
[ -z "${HEADLESS_RUN_SHOTS-}" ] || for f in "$t"/example-shots/*.png; do cp "$f" "$t/shots/example-$(basename "$f")"; done

# Kept for a look when asked (HEADLESS_RUN_SHOTS=DIR).
if [ -n "${HEADLESS_RUN_SHOTS-}" ]; then
  mkdir -p "$HEADLESS_RUN_SHOTS" && cp "$t"/shots/*.png "$HEADLESS_RUN_SHOTS/"
fi
((failures == 0)) && echo ok
exit $((failures > 0))
