#!/usr/bin/env bash
# Hunts tests that fail by timing or by order: runs the chosen test programs of a sanitized
# build again and again, each round once whole in their own order and once shuffled with a
# new seed, on a few cores (taskset) while the machine's other cores are kept busy. Every
# failure is logged with its program, its order and seed, and its output is kept.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  cat <<'USAGE'
Usage: scripts/flake-hunt.sh [options] PROGRAM...

Runs each test program (by name, e.g. test_glview, or a glob such as 'test_*_concurrency')
of the build ROUNDS times whole and ROUNDS times shuffled (--gtest_shuffle with a seed of
its own each round), JOBS runs at a time, on CORES, with a busy loop on each other core.
Window test programs (the build's tests/window-programs.txt) run on a display of their
own (tests/support/own-display.sh). Builds nothing: build the programs first, e.g.
  scripts/test.sh --sanitize=address,undefined --build-only

  --sanitize=address,undefined  use build-address-undefined/ (the default)
  --sanitize=thread             use build-thread/
  --build DIR                   use this build folder instead
  --rounds N                    rounds (default 10)
  --cores LIST                  the cores the tests run on (default 0,1)
  --busy N                      busy loops on the other cores (default: one on each;
                                0 where the machine is busy already)
  --jobs N                      runs at a time (default 3: two cores and one more, as CI)
  --minutes M                   start no run after M minutes (default: no limit)
  --seed N                      the first round's seed (default: from the clock); round r
                                shuffles with N + r - 1
  --log DIR                     keep the logs here (default: a new folder in /tmp)
  -h, --help                    print this help

GoogleTest's GTEST_FILTER, when set, narrows every run to the tests it names, e.g.
  GTEST_FILTER='ClientFire.*' scripts/flake-hunt.sh test_client_play_shots

Each failure is a line in DIR/failures.txt: the program, "whole" or "shuffled SEED", the
round, the log's file and the run's start and end (UTC); the last line says how many runs
passed, failed and were skipped for want of time. DIR/late-wakeups.txt lists each time a
sleeping thread on one of CORES woke more than a second late (the build's stall_watch): a
whole-client test's lost connection that follows a stall of its cores longer than the
transport's 10 s timeout points at the machine, not at the test.
USAGE
}

build=""
sanitize="address,undefined"
rounds=10
cores="0,1"
busy=""
jobs=3
minutes=0
seed=""
log=""
programs=()
while (($#)); do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --sanitize=*) sanitize="${1#*=}" ;;
    --build) build="$2"; shift ;;
    --rounds) rounds="$2"; shift ;;
    --cores) cores="$2"; shift ;;
    --busy) busy="$2"; shift ;;
    --jobs) jobs="$2"; shift ;;
    --minutes) minutes="$2"; shift ;;
    --seed) seed="$2"; shift ;;
    --log) log="$2"; shift ;;
    -*) echo "flake-hunt.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) programs+=("$1") ;;
  esac
  shift
done
((${#programs[@]})) || { usage >&2; exit 2; }
[ -n "$build" ] || build="$here/build-${sanitize//,/-}"
[ -d "$build/tests" ] || { echo "flake-hunt.sh: no test programs in $build (build them first)" >&2; exit 2; }
[ -n "$seed" ] || seed=$((($(date +%s) % 100000) + 1))
[ -n "$log" ] || log="$(mktemp -d -t flake-hunt.XXXXXX)"
mkdir -p "$log"

# The programs' paths.
paths=()
for p in "${programs[@]}"; do
  mapfile -t found < <(find "$build/tests" -maxdepth 2 -type f -perm -u+x -name "$p" | sort)
  ((${#found[@]})) || { echo "flake-hunt.sh: no test program $p in $build/tests" >&2; exit 2; }
  paths+=("${found[@]}")
done

# A busy loop on each core the tests do not run on (or on as many as asked).
busy_pids=()
stop_busy() {
  local pid
  for pid in "${busy_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  busy_pids=()
}
trap stop_busy EXIT
others=()
for ((c = 0; c < $(nproc); ++c)); do
  [[ ",$cores," == *",$c,"* ]] || others+=("$c")
done
[ -n "$busy" ] || busy=${#others[@]}
for ((i = 0; i < busy && ${#others[@]} > 0; ++i)); do
  taskset -c "${others[i % ${#others[@]}]}" bash -c 'while :; do :; done' &
  busy_pids+=($!)
done

# shellcheck source=scripts/test-env.sh
source "$here/scripts/test-env.sh"
slack=()
[ ! -x "$build/tools/timerslack/timer_slack" ] || slack=("$build/tools/timerslack/timer_slack" 1000000)

# How late the cores wake a sleeping thread, while the hunt runs.
watch_pid=""
stop_watch() {
  [ -z "$watch_pid" ] || { kill "$watch_pid" 2>/dev/null || true; wait "$watch_pid" 2>/dev/null || true; }
  watch_pid=""
}
trap 'stop_busy; stop_watch' EXIT
: >"$log/late-wakeups.txt"
if [ -x "$build/tools/stallwatch/stall_watch" ]; then
  "$build/tools/stallwatch/stall_watch" 1 ${cores//,/ } >"$log/late-wakeups.txt" 2>&1 &
  watch_pid=$!
fi

# One line a run: round, order ("whole" or "shuffled SEED"), program path.
runs="$log/runs.txt"
: >"$runs"
for ((r = 1; r <= rounds; ++r)); do
  for path in "${paths[@]}"; do
    echo "$r whole $path" >>"$runs"
    echo "$r shuffled$((seed + r - 1)) $path" >>"$runs"
  done
done

echo "flake-hunt: $(wc -l <"$runs") runs of ${#paths[@]} programs in $build on cores $cores, $busy busy loops," \
  "$jobs at a time; logs in $log"
start=$SECONDS
: >"$log/failures.txt"
: >"$log/results.txt"
export LOG="$log" WINDOWS="$build/tests/window-programs.txt" OWN_DISPLAY="$here/tests/support/own-display.sh"
export DEADLINE=$((minutes > 0 ? $(date +%s) + minutes * 60 : 0))
# shellcheck disable=SC2016
"${slack[@]}" taskset -c "$cores" xargs -P "$jobs" -L 1 bash -c '
  round="$0" order="$1" path="$2"
  name="$(basename "$path")"
  if ((DEADLINE > 0 && $(date +%s) >= DEADLINE)); then
    echo "skipped $name $order round $round (out of time)" >>"$LOG/results.txt"
    exit 0
  fi
  args=()
  if [ "$order" != whole ]; then
    args=(--gtest_shuffle --gtest_random_seed="${order#shuffled}")
    order="shuffled ${order#shuffled}"
  fi
  launch=()
  ! grep -qx "$name" "$WINDOWS" 2>/dev/null || launch=(bash "$OWN_DISPLAY")
  out="$LOG/$name.$round.${order// /-}.log"
  begin=$SECONDS
  from=$(date -u +%H:%M:%S)
  if (cd "$(dirname "$path")" && timeout 1800 "${launch[@]}" "$path" "${args[@]}") >"$out" 2>&1; then
    echo "passed $name $order round $round $((SECONDS - begin))s" >>"$LOG/results.txt"
    rm -f "$out"
  else
    echo "FAILED $name $order round $round $((SECONDS - begin))s $out from $from to $(date -u +%H:%M:%S)" | tee -a "$LOG/failures.txt" >>"$LOG/results.txt"
    echo "flake-hunt: FAILED $name ($order, round $round): $out"
    grep -E "^\[  FAILED  \]|Failure|ERROR: .*Sanitizer|runtime error" "$out" | head -n 8 | sed "s/^/  /"
  fi' <"$runs"
stop_busy
stop_watch

passed=$(grep -c '^passed' "$log/results.txt" || true)
failed=$(grep -c '^FAILED' "$log/results.txt" || true)
skipped=$(grep -c '^skipped' "$log/results.txt" || true)
echo "flake-hunt: $((SECONDS - start)) s; failures in $log/failures.txt"
echo "flake-hunt: $passed passed, $failed failed, $skipped skipped"
awk -v cores="$cores" '!/ woke / { next } $5 > 10 { ++over } $5 > longest { longest = $5 }
  END { printf "flake-hunt: %d wake-ups over 10 s late on cores %s, the longest %.2f s (late-wakeups.txt)\n", over, cores, longest }' \
  "$log/late-wakeups.txt"
((failed == 0))
