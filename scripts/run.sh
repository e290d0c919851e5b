#!/usr/bin/env bash
# Builds and runs the client.
#   scripts/run.sh [--server HOST:PORT] [client flags...]
# Without --server it first starts the test server on 127.0.0.1:7777 (protocol settings
# from config/protocol.json, GUI-JSON echo on; its log goes to build/testserver.log),
# points the client at it and stops it when the client exits. With --server it starts
# no server and the client joins HOST:PORT.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$here/scripts/setup.sh"
build="$here/build"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target client testserver >/dev/null

# The client reads its own settings files from the data folder's files/config/.
data_home="${KESTREL_DATA_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/kestrel-vale}"
has_server=0
for ((i = 1; i <= $#; i++)); do
  case "${!i}" in
    --data-home) j=$((i + 1)); data_home="${!j-}" ;;
    --server) has_server=1 ;;
  esac
done
mkdir -p "$data_home/files/config"
cp "$here"/config/*.ini "$here"/config/*.json "$data_home/files/config/"

server_pid=""
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill -TERM "$server_pid" 2>/dev/null || true
  for _ in $(seq 1 30); do
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}
# The client runs in the background so that a signal to this script reaches the trap
# at once: the client is asked to end (it prints how far it got), then the server stops.
client_pid=""
on_signal() {
  if [ -n "$client_pid" ]; then
    kill -TERM "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
  fi
  exit "$1"
}
trap stop_server EXIT
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'on_signal 129' HUP

args=("$@")
if ((!has_server)); then
  port=7777
  log="$build/testserver.log"
  # The transport's sockets share ports (SO_REUSEADDR), so a second server would bind too.
  if command -v ss >/dev/null 2>&1 && [ -n "$(ss -Huln "sport = :$port" 2>/dev/null)" ]; then
    echo "run.sh: UDP port $port on this machine is already in use (an earlier test server?);" \
      "stop that process or pass --server HOST:PORT" >&2
    exit 1
  fi
  "$build/testserver" --port "$port" --protocol-settings "$here/config/protocol.json" --echo-gui-json \
    >"$log" 2>&1 &
  server_pid=$!
  # Ready once it says it listens; it ends at once when it cannot (the port is taken).
  for _ in $(seq 1 100); do
    grep -q "listening on" "$log" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q "listening on" "$log"; then
    echo "run.sh: the test server did not start on 127.0.0.1:$port (is the port in use?):" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "run.sh: test server on 127.0.0.1:$port (log: $log); it stops when the client exits"
  args=(--server "127.0.0.1:$port" "${args[@]}")
fi

"$build/client" "${args[@]}" &
client_pid=$!
status=0
wait "$client_pid" || status=$?
client_pid=""
exit "$status"
