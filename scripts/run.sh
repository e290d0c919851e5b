#!/usr/bin/env bash
# Builds and runs the client. With no flags it plays against the local test servers.
#   scripts/run.sh [client flags...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target client >/dev/null
exec "$build/client" "$@"
