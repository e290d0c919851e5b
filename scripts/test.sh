#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests: by default clang's build
# under the address and undefined sanitizers, with the fuzz targets' short runs.
#   scripts/test.sh [--plain|--sanitize=address,undefined|thread] [--label L] [--build-only] [-- ctest args]
# JOBS (default: the number of cores) sets the build's parallel jobs; CTest runs one test program
# more (and a whole client that waits at the game's frame limit counts half).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  cat <<'USAGE'
Usage: scripts/test.sh [--plain|--sanitize=SANITIZERS] [--label LABEL] [-- CTEST_ARGS...]

Installs what is missing, builds everything and runs every test with CTest. By default the
build is clang's in build-address-undefined/, under the address and undefined sanitizers,
with the benchmarks (built, not run) and the fuzz targets, whose short runs are tests too.

  --sanitize=address,undefined  the default
  --sanitize=thread             build in build-thread/ under the thread sanitizer
  --plain                       the system compiler's build in build/, no sanitizer, with
                                the benchmarks
  --label LABEL                 run only the tests with this CTest label; with
                                "concurrency", build only the concurrency test programs
  --build-only                  install and build, run nothing
  -- CTEST_ARGS...              pass the rest to ctest
  -h, --help                    print this help

Environment: JOBS (default: the number of cores) parallel build jobs; tests run JOBS + 1 at a time
(a test program that waits most of its run, a whole client's, counts half).
USAGE
}

sanitize="address,undefined"
label=""
build_only=0
extra=()
while (($#)); do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --sanitize=*) sanitize="${1#*=}"
      if [ -z "$sanitize" ]; then echo "test.sh: --sanitize needs sanitizers (or use --plain)" >&2; exit 2; fi ;;
    --plain) sanitize="" ;;
    --label)
      if (($# < 2)) || [ -z "$2" ] || [[ "$2" == -* ]]; then
        echo "test.sh: --label needs a label, e.g. --label concurrency" >&2
        exit 2
      fi
      label="$2"; shift ;;
    --build-only) build_only=1 ;;
    --label=*) label="${1#*=}"
      if [ -z "$label" ]; then echo "test.sh: --label needs a label, e.g. --label concurrency" >&2; exit 2; fi ;;
    --) shift; extra=("$@"); break ;;
    *) echo "test.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

bash "$here/scripts/setup.sh"

build="$here/build"
[ -z "$sanitize" ] || build="$here/build-${sanitize//,/-}"
jobs="${JOBS:-$(nproc)}"

# The sanitized builds are clang's (it compiles them about twice as fast as GCC). The
# address,undefined build has the fuzz targets in it (scripts/fuzz.sh shares it) and builds
# the benchmarks, so that they compile; they are run from the plain build. The thread build
# has no benchmarks.
config=(-DGAME_SANITIZE="$sanitize" -DGAME_BUILD_BENCH=ON)
[ "$sanitize" != thread ] || config=(-DGAME_SANITIZE="$sanitize" -DGAME_BUILD_BENCH=OFF)
if [ -n "$sanitize" ]; then
  # shellcheck source=scripts/clang-build.sh
  source "$here/scripts/clang-build.sh"
  clang_build_dir "$build"
fi
[ "$sanitize" != address,undefined ] || config+=(-DGAME_FUZZ=ON)
cmake -S "$here" -B "$build" -G Ninja "${config[@]}" >/dev/null
if [ "$label" = concurrency ]; then
  # Only the concurrency test programs (tests/*_concurrency/) are built for this label.
  mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\(test_[A-Za-z0-9_]*_concurrency\): .*/\1/p' | sort -u)
  cmake --build "$build" -j "$jobs" --target "${targets[@]}" timer_slack
else
  cmake --build "$build" -j "$jobs"
fi
((build_only == 0)) || exit 0

# shellcheck source=scripts/test-env.sh
source "$here/scripts/test-env.sh"

# One test program more than the build's jobs: two CTest slots each, but one for a program
# that waits most of its run (game_tests WAITS: the whole-client programs wait for the game's
# frame limit, using about half a core), so that two of those run where one busy one would.
args=(--test-dir "$build" --output-on-failure -j "$((2 * (jobs + 1)))" --timeout 300)
[ -z "$label" ] || args+=(-L "$label")
# With a millisecond's timer slack (tools/timerslack): the game's idle threads wait in sleeps
# of microseconds, and every program that runs it would otherwise spend its CPU waking.
"$build/tools/timerslack/timer_slack" 1000000 ctest "${args[@]}" "${extra[@]}"
