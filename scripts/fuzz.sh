#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a few seconds over its seed corpus.
#   scripts/fuzz.sh [--help]
# They live in clang's address,undefined build (build-address-undefined/), the one
# `scripts/test.sh --sanitize=address,undefined` uses. JOBS (default: the number of
# cores) sets the parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

case "${1:-}" in
  -h|--help)
    cat <<'USAGE'
Usage: scripts/fuzz.sh

Builds every libFuzzer target (fuzz/*/, programs named fuzz_*) with clang under the
address and undefined sanitizers in build-address-undefined/, and runs each for a few
seconds over its seed corpus, through CTest (tests named fuzz_*). A fuzz program with
no test of its own gets one automatically (cmake/Project.cmake, game_fuzz_tests).

Environment: JOBS (default: the number of cores) parallel build and test jobs.
USAGE
    exit 0 ;;
  "") ;;
  *) echo "fuzz.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
esac

bash "$here/scripts/setup.sh"
build="$here/build-address-undefined"
jobs="${JOBS:-$(nproc)}"
# shellcheck source=scripts/clang-build.sh
source "$here/scripts/clang-build.sh"
clang_build_dir "$build"
cmake -S "$here" -B "$build" -G Ninja -DGAME_SANITIZE=address,undefined -DGAME_FUZZ=ON -DGAME_BUILD_BENCH=OFF >/dev/null
mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
if ((${#targets[@]} == 0)); then
  echo "fuzz.sh: no fuzz targets"
  exit 0
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
# shellcheck source=scripts/test-env.sh
source "$here/scripts/test-env.sh"
# A fuzz run takes two CTest slots (cmake/Project.cmake), as every busy test does: JOBS at once.
ctest --test-dir "$build" --output-on-failure -j "$((2 * jobs))" -R '^fuzz_'
