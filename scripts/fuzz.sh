#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a few seconds over its seed corpus.
#   scripts/fuzz.sh [seconds]   (the seconds are set per target in its CMakeLists.txt)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DGAME_FUZZ=ON -DGAME_BUILD_BENCH=OFF >/dev/null
mapfile -t targets < <(ninja -C "$build" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
if ((${#targets[@]} == 0)); then
  echo "fuzz.sh: no fuzz targets"
  exit 0
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
ctest --test-dir "$build" --output-on-failure -R '^fuzz_'
