#!/usr/bin/env bash
# Window tests never share a display with tests running beside them:
#   1. every test program whose sources open a window or send X events (the window test
#      helper, SDL's window, xdotool) is a WINDOW program of the build, and CTest runs each
#      WINDOW program through tests/support/own-display.sh;
#   2. two programs started through own-display.sh at once each get a display that works,
#      not the same one, must get their windows (GAME_REQUIRE_DISPLAY=1), see their exit code
#      passed on, and leave no X server behind.
# own_display_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
wrapper="$src/tests/support/own-display.sh"
fail() {
  echo "FAIL: $*"
  exit 1
}

# 1. Registration.
list="$build/tests/window-programs.txt"
[ -f "$list" ] || fail "no $list: game_tests(... WINDOW) lists no window program"
[ -f "$wrapper" ] || fail "no $wrapper"
checked=0
while IFS= read -r dir; do
  name="$(sed -n -E 's/^[[:space:]]*game_(client_shot_)?tests\(([A-Za-z0-9_]+).*/\2/p' "$dir/CMakeLists.txt" | head -n 1)"
  [ -n "$name" ] || fail "$dir opens windows but registers no test program"
  grep -qx "$name" "$list" || fail "$name ($dir) opens windows or types X events, but is no WINDOW program"
  rel="${dir#"$src"/}"
  grep -rqs "own-display.sh" "$build/$rel"/CTestTestfile.cmake "$build/$rel"/*_include.cmake \
    "$build/$rel"/*_tests.cmake ||
    fail "CTest does not run $name through own-display.sh"
  checked=$((checked + 1))
done < <(grep -rlE 'WindowTestDisplay\.h|"xdotool"|ViewHost::CreateWindow|ViewHost::Create\(|SDL_CreateWindow' \
  --include='*.cpp' --include='*.h' "$src/tests" | grep -v '/tests/support/' | xargs -n 1 dirname | sort -u)
((checked >= 2)) || fail "found $checked window test programs; test_glview and test_client_window open windows"

# 2. Two at once. Each writes its display and waits (a minute at most) until both have.
command -v Xvfb >/dev/null || fail "no Xvfb (scripts/setup.sh installs it)"
command -v xdotool >/dev/null || fail "no xdotool (scripts/setup.sh installs it)"
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
probe='
echo "$DISPLAY $GAME_REQUIRE_DISPLAY" >"$0/$1.tmp" && mv "$0/$1.tmp" "$0/$1"
xdotool getdisplaygeometry >"$0/$1.geometry" || exit 9
for _ in $(seq 1 600); do
  [ -s "$0/a" ] && [ -s "$0/b" ] && exit "$2"
  sleep 0.1
done
exit 8'
env -u DISPLAY bash "$wrapper" bash -c "$probe" "$t" a 3 &
a=$!
env -u DISPLAY bash "$wrapper" bash -c "$probe" "$t" b 4 &
b=$!
status_a=0
status_b=0
wait "$a" || status_a=$?
wait "$b" || status_b=$?
[ "$status_a" = 3 ] && [ "$status_b" = 4 ] ||
  fail "exit codes $status_a and $status_b, not the programs' 3 and 4 (8: not both ran at once, 9: no display)"
read -r display_a required_a <"$t/a"
read -r display_b required_b <"$t/b"
[[ "$display_a" =~ ^:[0-9]+$ && "$display_b" =~ ^:[0-9]+$ ]] || fail "displays '$display_a' and '$display_b'"
[ "$display_a" != "$display_b" ] || fail "both programs ran on display $display_a"
[ "$required_a" = 1 ] && [ "$required_b" = 1 ] || fail "GAME_REQUIRE_DISPLAY is not 1 for them"
[ "$(cat "$t/a.geometry")" = "1280 1024" ] || fail "display $display_a is $(cat "$t/a.geometry"), not 1280 1024"
for d in "$display_a" "$display_b"; do
  [ ! -e "/tmp/.X${d#:}-lock" ] || fail "the X server of $d still runs after its program ended"
done
echo "PASS: $checked window test programs on displays of their own; $display_a and $display_b at once"
