#!/usr/bin/env bash
# Builds and runs the client. With no flags it plays against the local test servers.
#   scripts/run.sh [client flags...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target client >/dev/null
# The client reads its own settings files from the data folder's files/config/.
data_home="${KESTREL_DATA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/kestrel-vale}"
for ((i = 1; i <= $#; i++)); do
  if [ "${!i}" = "--data-home" ]; then j=$((i + 1)); data_home="${!j}"; fi
done
mkdir -p "$data_home/files/config"
cp "$here"/config/*.ini "$here"/config/*.json "$data_home/files/config/"
exec "$build/client" "$@"
