#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
#   scripts/test.sh [--sanitize=address,undefined|thread] [--label L] [-- ctest args]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
sanitize=""
label=""
extra=()
while (($#)); do
  case "$1" in
    --sanitize=*) sanitize="${1#*=}" ;;
    --label) label="$2"; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "test.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

bash "$here/scripts/setup.sh"

build="$here/build"
[ -z "$sanitize" ] || build="$here/build-${sanitize//,/-}"
jobs="$(nproc)"

# Benchmarks are built by the plain build only.
bench=ON
[ -z "$sanitize" ] || bench=OFF
cmake -S "$here" -B "$build" -G Ninja -DGAME_SANITIZE="$sanitize" -DGAME_BUILD_BENCH="$bench" >/dev/null
if [ "$label" = concurrency ]; then
  # Only the concurrency test programs (tests/*_concurrency/) are built for this label.
  mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\(test_[A-Za-z0-9_]*_concurrency\): .*/\1/p' | sort -u)
  cmake --build "$build" -j "$jobs" --target "${targets[@]}"
else
  cmake --build "$build" -j "$jobs"
fi

# Leak checking is on by default; a test program may turn it off in its own default options.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
export EGL_PLATFORM="${EGL_PLATFORM:-surfaceless}"
export LIBGL_ALWAYS_SOFTWARE=1

args=(--test-dir "$build" --output-on-failure -j "$jobs" --timeout 300)
[ -z "$label" ] || args+=(-L "$label")
ctest "${args[@]}" "${extra[@]}"
