#!/usr/bin/env bash
# Builds and runs the client.
#   scripts/run.sh [--server HOST:PORT] [client flags...]
# The flags are checked first: the script's own at once, then (once the client is
# built) every value by the client itself (client --check). Nothing is created and no
# server started before that. Without --server it then starts the test server on
# 127.0.0.1:7777 (protocol settings from config/protocol.json, GUI-JSON echo on, the player
# spawned in the sample world's town square and seated in the sample car, the sample feed's
# screens and another player walking and driving; its log goes to build/testserver.log) and the local web API on 127.0.0.1:47802 (the launcher's configuration files and sample game
# files, from build/webapi-root; log build/webapi.log), points the client at them and stops both when the client exits.
# With --server it starts neither and the client joins HOST:PORT. Without --nick the
# client starts on the launcher, which downloads the game files (the sample world the
# local web API serves, docs/sample-world.md) into the data folder and asks for the
# nickname. With --nick the game starts at once, so the script writes the sample world
# into the data folder's files/ itself when its archive is missing there. The client
# itself puts the shipped settings files into its data folder.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The client's flags (build/client --help is the authority on their values; a test
# keeps these lists equal to its own).
client_switches=(--animviewer --headless --verbose)
client_valued=(--frames N --warm-up N --screenshot FILE --size WxH --nick NAME --settings JSON --data-home DIR --input FILE)

usage() {
  local i
  echo "usage: scripts/run.sh [--server HOST:PORT] [client flags...]"
  echo "Installs what is missing, builds the client and the test server in build/, and runs"
  echo "the client. The first run compiles the whole client and takes minutes."
  echo "  --server HOST:PORT  join that game server; without it the test server is started on"
  echo "                      127.0.0.1:7777 and the client joins it, and the local web API on"
  echo "                      127.0.0.1:47802 serves the launcher its configuration and game files"
  echo "  -h, --help          this text"
  echo "client flags (build/client --help says more):"
  printf " "
  printf " [%s]" "${client_switches[@]}"
  for ((i = 0; i < ${#client_valued[@]}; i += 2)); do
    ((i % 8)) || printf "\n "
    printf " [%s %s]" "${client_valued[i]}" "${client_valued[i + 1]}"
  done
  echo
}

refuse() {
  echo "run.sh: $*" >&2
  exit 2
}

# What the client's flag wants as its value (empty for a switch); fails for no flag of it.
client_flag() {
  local i
  for i in "${client_switches[@]}"; do
    [ "$1" = "$i" ] && return 0
  done
  for ((i = 0; i < ${#client_valued[@]}; i += 2)); do
    if [ "$1" = "${client_valued[i]}" ]; then
      echo "${client_valued[i + 1]}"
      return 0
    fi
  done
  return 1
}

has_server=0
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  arg="${args[i]}"
  case "$arg" in
    -h | --help)
      usage
      exit 0
      ;;
    --server) wants="HOST:PORT"; has_server=1 ;;
    *)
      wants="$(client_flag "$arg")" || refuse "unknown option $arg (run.sh --help lists them)"
      [ -n "$wants" ] || continue
      ;;
  esac
  # A value that is empty or another flag was left out.
  value="${args[i + 1]-}"
  if [ -z "$value" ] || [[ "$value" == --* ]]; then
    refuse "$arg needs a value: $arg $wants"
  fi
  i=$((i + 1))
done

bash "$here/scripts/setup.sh"
build="$here/build"
if [ -x "$build/client" ]; then
  echo "run.sh: bringing build/ up to date (the client and the test server)"
else
  echo "run.sh: first build: compiling the client (engine, renderer, UI kit, net game) and the test"
  echo "run.sh: server into build/; this takes several minutes, more on a busy machine; later runs"
  echo "run.sh: rebuild only what changed. Ninja shows each step as [done/total]."
fi
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target client testserver webapi make_sample_world make_webapi_root

# Every value, as the client reads it, before anything is created or started.
"$build/client" --check "$@" || exit 2

# The sample world the client plays on (docs/sample-world.md), written by the generator
# into a data folder's files/ (the same bytes on every run).
make_world() {
  "$build/tools/worldgen/make_sample_world" --scramble "$here/config/stream_scramble.ini" "$1" >/dev/null
}
# The data folder as the client picks it: the last --data-home, else $KESTREL_DATA_HOME,
# else an absolute $XDG_DATA_HOME/kestrel-vale, else ~/.local/share/kestrel-vale.
data_home() {
  local i home=""
  for ((i = 0; i < ${#args[@]}; i++)); do
    [ "${args[i]}" = --data-home ] && home="${args[i + 1]}"
  done
  if [ -n "$home" ]; then
    echo "$home"
  elif [ -n "${KESTREL_DATA_HOME-}" ]; then
    echo "$KESTREL_DATA_HOME"
  elif [[ "${XDG_DATA_HOME-}" == /* ]]; then
    echo "$XDG_DATA_HOME/kestrel-vale"
  else
    echo "$HOME/.local/share/kestrel-vale"
  fi
}
# Without --nick the launcher downloads the game files; with it the game starts at once, so
# the world is written here, once: a data folder that has the world's archive, time and
# colour cycles keeps what it has.
has_nick=0
for ((i = 0; i < ${#args[@]}; i++)); do
  [ "${args[i]}" = --nick ] && has_nick=1
done
world="$(data_home)/files"
if ((has_nick)) &&
  { [ ! -e "$world/models/vornix.img" ] || [ ! -e "$world/data/timecyc.json" ] || [ ! -e "$world/data/colorcycle.dat" ]; }; then
  make_world "$world" || {
    echo "run.sh: the sample world could not be written into $world" >&2
    exit 1
  }
  echo "run.sh: wrote the sample world into $world"
fi
# Without the launcher nothing fetches the web catalogues (the store's, the inventory's, the
# family's and the others), so with --nick the sample ones go into the data folder's web/,
# laid out as the local web API serves them; a file that differs from the sample is replaced.
if ((has_nick)); then
  web="$(data_home)/web"
  copied=0
  while IFS= read -r file; do
    if ! cmp -s "$here/tools/webapi/sample/$file" "$web/$file"; then
      mkdir -p "$(dirname "$web/$file")" && cp "$here/tools/webapi/sample/$file" "$web/$file" || {
        echo "run.sh: the sample catalogues could not be put into $web" >&2
        exit 1
      }
      copied=1
    fi
  done < <(cd "$here/tools/webapi/sample" && find . -path ./sandbox -prune -o -type f -name '*.json' -print | sed 's#^\./##')
  if ((copied)); then
    echo "run.sh: put the sample catalogues into $web"
  fi
fi

server_pid=""
webapi_pid=""
stop_pid() {
  [ -n "$1" ] || return 0
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 1 30); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
stop_server() {
  stop_pid "$server_pid"
  server_pid=""
  stop_pid "$webapi_pid"
  webapi_pid=""
}
# Whether a port of this machine is taken: port_in_use u|t PORT (UDP or TCP).
port_in_use() {
  command -v ss >/dev/null 2>&1 && [ -n "$(ss -H"$1"ln "sport = :$2" 2>/dev/null)" ]
}
# Waits up to 10 s until the background process PID writes TEXT to LOG; fails when it
# ends first or never writes it.
wait_for_line() {
  local pid="$1" log="$2" text="$3"
  for _ in $(seq 1 100); do
    grep -q "$text" "$log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$text" "$log"
}

# The local web API's folder (build/webapi-root): the sample configuration files, and under
# cdn/ the sample world as the game files with their list api.json (dates from the files'
# bytes, so an unchanged file is not fetched again). Made again only when what it is made
# from changed: the program that writes it (and the world with it), the sample
# configuration files and the scramble settings.
make_webapi_root() {
  local root="$build/webapi-root" stamp="$build/webapi-root.stamp" sources
  sources="$(cat "$build/tools/webapi/make_webapi_root" "$here/config/stream_scramble.ini" | cksum)
$(cd "$here/tools/webapi/sample" && find . -type f | LC_ALL=C sort | xargs cksum)"
  if [ -d "$root/cdn/files" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sources" ]; then
    return 0
  fi
  rm -f "$stamp"
  "$build/tools/webapi/make_webapi_root" --scramble "$here/config/stream_scramble.ini" \
    --sample "$here/tools/webapi/sample" "$root" >/dev/null || {
    echo "run.sh: the local web API's folder could not be made in $root" >&2
    exit 1
  }
  printf '%s\n' "$sources" >"$stamp"
  echo "run.sh: made the local web API's folder $root (the sample world as the game files)"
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

if ((!has_server)); then
  port=7777
  log="$build/testserver.log"
  # The transport's sockets share ports (SO_REUSEADDR), so a second server would bind too.
  if port_in_use u "$port"; then
    echo "run.sh: UDP port $port on this machine is already in use (an earlier test server?);" \
      "stop that process or pass --server HOST:PORT" >&2
    exit 1
  fi
  # The player spawns as the sample world's walker in the town's open square, facing north,
  # and is put into the driver seat of the sample car made beside it: W or the up arrow
  # drives, S brakes and reverses, A and D steer. The feed opens the inventory a few seconds
  # later (its "Магазин" tab opens the store). Another player walks across the square to a car on
  # the east street and drives round the square, again and again.
  "$build/testserver" --port "$port" --protocol-settings "$here/config/protocol.json" --echo-gui-json \
    --spawn 20,0,-20,1,0 --vehicle 400,3,-20,1,0,0 --feed "$here/tools/testserver/sample-feed.txt" \
    --remote-player "Petr_Sidorov,100,-20,-8,1:car 401,46,-24,0.8,0;walk 30,-20,1;enter;drive 46,46,0.8;drive -46,46,0.8;drive -46,-46,0.8;drive 46,-46,0.8;drive 46,-24,0.8;exit;walk -20,-8,1;again" \
    >"$log" 2>&1 &
  server_pid=$!
  # Ready once it says it listens; it ends at once when it cannot (the port is taken).
  if ! wait_for_line "$server_pid" "$log" "listening on"; then
    echo "run.sh: the test server did not start on 127.0.0.1:$port (is the port in use?):" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "run.sh: test server on 127.0.0.1:$port (log: $log); it stops when the client exits"

  web_port=47802
  web_log="$build/webapi.log"
  if port_in_use t "$web_port"; then
    echo "run.sh: TCP port $web_port on this machine is already in use (an earlier web API?);" \
      "stop that process or pass --server HOST:PORT" >&2
    exit 1
  fi
  make_webapi_root
  "$build/webapi" --root "$build/webapi-root" --port "$web_port" >"$web_log" 2>&1 &
  webapi_pid=$!
  if ! wait_for_line "$webapi_pid" "$web_log" "serving"; then
    echo "run.sh: the local web API did not start on 127.0.0.1:$web_port:" >&2
    cat "$web_log" >&2
    exit 1
  fi
  echo "run.sh: local web API on 127.0.0.1:$web_port (log: $web_log); it stops when the client exits"
  args=(--server "127.0.0.1:$port" "${args[@]}")
fi

"$build/client" "${args[@]}" &
client_pid=$!
status=0
wait "$client_pid" || status=$?
client_pid=""
exit "$status"
