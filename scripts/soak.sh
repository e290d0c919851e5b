#!/usr/bin/env bash
# The random player under the sanitizers (tools/soak/soak.py; docs/development.md, "The
# random player"): seeded play against the test server, each run judged, each failing seed
# shrunk to the shortest script that still fails.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() {
  cat <<'USAGE'
Usage: scripts/soak.sh [--minutes N] [--seed S] [--jobs J] [options]

Builds the client, the test server and the sample world in the address+undefined build
(build-address-undefined/) and, for a share of the seeds, the thread sanitizer's
(build-thread/), configured as scripts/test.sh configures them when they are missing, and
plays seeds S, S+1, ... J at a time until N minutes are up. A failing seed is shrunk and
kept with its script, its server calls and its logs in the log folder's failures/.

  --minutes N        the time (default 150: about 2 hours of seeds under address+undefined
                     and half an hour under the thread sanitizer); no seed starts that
                     would not end in time, and a run still going at the end is cut
  --seed S           the first seed (default 1)
  --seeds LIST       a fixed list of seeds (comma-separated) instead
  --jobs J           runs at a time (default 2)
  --thread-share F   the share of the seeds under the thread sanitizer (default 0.2; 0
                     builds no thread sanitizer build)
  --log DIR          the log folder (default: a new one in /tmp)
  --most-frames N    each seed plays only its moves that begin within N frames
  --leave-out MOVES  moves never drawn, comma-separated (e.g. dive_until_drowned while its
                     fault is known; tools/soak/player.py names them)
  --no-shrink        keep a failing seed as it is
  --no-build         use the builds as they are
  -h, --help         this text

One seed again, from the seed alone:  tools/soak/soak.py run SEED
A shrunk failure again:               tools/soak/soak.py replay DIR/failures/seed-S/scenario.json
A seed's scenario and script:         tools/soak/soak.py show SEED

Environment: JOBS (default: the number of cores) parallel build jobs.
USAGE
}

minutes=150
seed=1
seeds=""
jobs=2
share=0.2
log=""
most=""
leave=""
shrink=()
build=1
while (($#)); do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --minutes|--seed|--seeds|--jobs|--thread-share|--log|--most-frames|--leave-out)
      (($# >= 2)) || { echo "soak.sh: $1 wants a value (see --help)" >&2; exit 2; }
      case "$1" in
        --minutes) minutes="$2" ;;
        --seed) seed="$2" ;;
        --seeds) seeds="$2" ;;
        --jobs) jobs="$2" ;;
        --thread-share) share="$2" ;;
        --log) log="$2" ;;
        --most-frames) most="$2" ;;
        --leave-out) leave="$2" ;;
      esac
      shift ;;
    --no-shrink) shrink=(--no-shrink) ;;
    --no-build) build=0 ;;
    *) echo "soak.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[[ "$minutes" =~ ^[0-9]+(\.[0-9]+)?$ ]] || { echo "soak.sh: --minutes $minutes: a number of minutes" >&2; exit 2; }
[[ "$seed" =~ ^[0-9]+$ ]] || { echo "soak.sh: --seed $seed: a whole number" >&2; exit 2; }
[[ -z "$seeds" || "$seeds" =~ ^[0-9]+(,[0-9]+)*$ ]] || { echo "soak.sh: --seeds $seeds: numbers, comma-separated" >&2; exit 2; }
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "soak.sh: --jobs $jobs: a whole number from 1" >&2; exit 2; }
[[ "$share" =~ ^(0(\.[0-9]+)?|1(\.0*)?)$ ]] || { echo "soak.sh: --thread-share $share: 0 to 1" >&2; exit 2; }
[[ -z "$most" || "$most" =~ ^[1-9][0-9]*$ ]] || { echo "soak.sh: --most-frames $most: a whole number from 1" >&2; exit 2; }

# The targets a run needs, in a build configured as scripts/test.sh configures it.
build_soak() {
  local sanitize="$1" dir="$here/build-${1//,/-}"
  if [ ! -f "$dir/build.ninja" ]; then
    bash "$here/scripts/setup.sh"
    # shellcheck source=scripts/clang-build.sh
    source "$here/scripts/clang-build.sh"
    clang_build_dir "$dir"
    local config=(-DGAME_SANITIZE="$sanitize" -DGAME_BUILD_BENCH=OFF)
    [ "$sanitize" != address,undefined ] || config=(-DGAME_SANITIZE="$sanitize" -DGAME_BUILD_BENCH=ON -DGAME_FUZZ=ON)
    cmake -S "$here" -B "$dir" -G Ninja "${config[@]}" >/dev/null
  fi
  cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target client testserver sample_world_files timer_slack
}
if ((build)); then
  build_soak address,undefined
  [ "$share" = 0 ] || awk -v s="$share" 'BEGIN { exit !(s == 0) }' || build_soak thread
fi

options=()
[ -z "$most" ] || options+=(--most-frames "$most")
[ -z "$leave" ] || options+=(--leave-out "$leave")
args=("${options[@]}" soak --minutes "$minutes" --seed "$seed" --jobs "$jobs" --thread-share "$share" "${shrink[@]}")
[ -z "$seeds" ] || args+=(--seeds "$seeds")
[ -z "$log" ] || args+=(--log "$log")
exec python3 "$here/tools/soak/soak.py" "${args[@]}"
