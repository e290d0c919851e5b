#!/usr/bin/env bash
# own-display.sh PROGRAM [ARGS...]: runs the program on a virtual X display of its own and
# passes its exit code on. Xvfb picks a free display number and writes it on fd 3, so two
# runs at once never share a display, and no key typed or window raised for one reaches
# another. The program must get its window (GAME_REQUIRE_DISPLAY=1: a window test that
# cannot fails instead of skipping). CTest runs every window test program through this
# (game_tests(... WINDOW)); so do .ci/run's and scripts/flake-hunt.sh's whole runs.
set -uo pipefail

if (($# == 0)); then
  echo "usage: own-display.sh PROGRAM [ARGS...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "own-display.sh: no Xvfb to give $1 a display of its own (scripts/setup.sh installs it)" >&2
  exit 1
fi

work="$(mktemp -d -t own-display.XXXXXX)" || exit 1
xvfb_pid=""
program_pid=""
stop() {
  if [ -n "$program_pid" ]; then
    kill -TERM "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    kill -TERM "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
# A time-out's signal ends the program and its display too.
trap 'stop; exit 143' TERM
trap 'stop; exit 130' INT
trap 'stop' EXIT

# Xvfb writes the display's number once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
number=""
# Read with a limit: an Xvfb that dies before writing closes the pipe (an empty read), one
# that hangs is given a minute.
read -r -t 60 number <"$work/display"
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
  echo "own-display.sh: Xvfb gave no display for $1:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

unset WAYLAND_DISPLAY
export DISPLAY=":$number" GAME_REQUIRE_DISPLAY=1
"$@" &
program_pid=$!
wait "$program_pid"
status=$?
program_pid=""
exit "$status"
