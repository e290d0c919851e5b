#!/usr/bin/env bash
# Ratios of the client's frame cost, each pair measured side by side in one run (A, B, A,
# B, ...) and the median of the pairs' ratios printed, so that a loaded machine moves both
# alike. The client runs headless against the test server, spawned by the sample world's
# walker, with no frame limit ("fps" 1000) and one llvmpipe thread (LP_NUM_THREADS=0):
# its "CPU a frame" is then the frame's whole work.
#
#   passes     the in-car frame (the player seated in the sample car) over one plain
#              textured full-screen pass of the same size (bench_gl3's
#              BM_FullScreenTexturedPass), sampled bilinearly and, second, by nearest
#              texel: the frame in full-screen passes
#   textdraws  the frame with N server text draws (testserver --text-draws N) over the
#              same frame without them
#   crowd      the frame with a crowd of N remote players round the square (testserver
#              --crowd N --crowd-kind K: half on foot and half driving cars, all on foot, or
#              all driving), over the empty town's frame, for each N and kind given; with the
#              cost a crowd member adds, in ms. Each round runs the empty town and every crowd
#              once, in an order turned by one each round; a run's figure is the median of
#              its frames' process CPU, timed once the crowd is in and seated (--warm-up
#              frames after the join), and each figure quoted the median over the rounds
#
#   bench/renderer/frame_ratios.sh passes|textdraws|crowd [--build DIR] [--size WxH]
#                                  [--runs N] [--frames N] [--text-draws N] [--crowd "N ..."]
#                                  [--kinds "both foot cars"] [--warm-up N]
# Defaults: build/, 1280x720 for passes and 320x180 for the others, 5 pairs (rounds), 400
# frames (for crowd at least 1500 timed, after a warm-up of 2000), 1000 text draws, crowds of
# 50, 100, 200 and 400 of the kind both. Needs the build's client, testserver, sample world
# and, for passes, bench/gl3/bench_gl3.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
mode="${1:-}"
[ "$mode" = passes ] || [ "$mode" = textdraws ] || [ "$mode" = crowd ] || { sed -n '2,30p' "$0" >&2; exit 2; }
shift
build="$here/build"; size=""; runs=5; frames=""; textdraws=1000; crowds="50 100 200 400"; kinds=both; warmup=2000
while (($#)); do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift ;;
    --size) size="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --frames) frames="$2"; shift ;;
    --text-draws) textdraws="$2"; shift ;;
    --crowd) crowds="$2"; shift ;;
    --kinds) kinds="$2"; shift ;;
    --warm-up) warmup="$2"; shift ;;
    *) echo "frame_ratios.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
[ -n "$size" ] || { [ "$mode" = passes ] && size=1280x720 || size=320x180; }
# A crowd's run: the frames while joining (cheap ones, up to about 2500 on a busy machine),
# the warm-up and the timed frames.
[ -n "$frames" ] || { [ "$mode" = crowd ] && frames=1500 || frames=400; }
for f in "$build/client" "$build/testserver" "$build/sample-world/files"; do
  [ -e "$f" ] || { echo "frame_ratios.sh: $f is missing (build it first)" >&2; exit 1; }
done
export LP_NUM_THREADS=0
t="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -z "$server_pid" ] || { kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; }
  rm -rf "$t"
}
trap cleanup EXIT
mkdir -p "$t/home/files"
cp -r "$build/sample-world/files/." "$t/home/files/"
settings='{"dd":1,"res":100,"ssaa":false,"effect":1,"refl":0,"fps":1000,"shad":0,"carcontrols":0,"water":1,"joysens":1.0,"camSensX":1.0,"camSensY":1.0}'

# One client run against a fresh test server with the extra flags; prints its CPU a frame
# (client_flags: the client's own extra flags; what=median: the median frame's).
client_flags=()
what=mean
frame_cpu() {
  "$build/testserver" --port 0 --protocol-settings "$here/config/protocol.json" --hour 12 --weather 0 \
    --spawn 20,0,-20,1,0 "$@" > "$t/server.log" 2>&1 &
  server_pid=$!
  local port=""
  for _ in $(seq 1 100); do
    port="$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$t/server.log" | head -1)"
    [ -n "$port" ] && break
    sleep 0.1
  done
  "$build/client" --headless --size "$size" --frames "$frames" --nick Bench_Player --data-home "$t/home" \
    --settings "$settings" --server "127.0.0.1:$port" "${client_flags[@]}" > "$t/client.log" 2>&1 || true
  kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true
  server_pid=""
  if [ "$what" = median ]; then
    sed -n 's/.*CPU a frame [0-9.]* ms, median \([0-9.]*\) ms.*/\1/p' "$t/client.log" | tail -1
  else
    sed -n 's/.*CPU a frame \([0-9.]*\) ms.*/\1/p' "$t/client.log" | tail -1
  fi
}

# One full-screen pass of the size, sampled bilinearly (1) or by nearest texel (0): CPU
# milliseconds.
pass_cpu() {
  local w="${size%x*}" h="${size#*x}"
  "$build/bench/gl3/bench_gl3" --benchmark_filter="BM_FullScreenTexturedPass/$w/$h/$1\$" --benchmark_min_time=1 \
    --benchmark_format=csv 2> /dev/null | awk -F, '/BM_FullScreenTexturedPass/ { print $4 }'
}

median() {
  printf '%s\n' "$@" | sort -n | awk -v what="$label" -v of="${of:-pairs}" -v f="${digits:-2}" '{ v[NR] = $1 } END { printf "%s: median of %d " of " %." f "f (from %." f "f to %." f "f)\n", what, NR, (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2), v[1], v[NR] }'
}

if [ "$mode" = crowd ]; then
  client_flags=(--warm-up "$warmup")
  what=median
  of=rounds
  frames=$((2500 + warmup + frames))
  configs=(empty)
  for k in $kinds; do
    case "$k" in both|foot|cars) ;; *) echo "frame_ratios.sh: kind $k is not both, foot or cars" >&2; exit 2 ;; esac
    for n in $crowds; do configs+=("$k:$n"); done
  done
  declare -A cpu=()
  for ((r = 1; r <= runs; ++r)); do
    line="round $r:"
    count=${#configs[@]}
    for ((i = 0; i < count; ++i)); do
      c="${configs[$(((i + r - 1) % count))]}"
      if [ "$c" = empty ]; then
        a="$(frame_cpu)"
      else
        a="$(frame_cpu --crowd "${c#*:}" --crowd-kind "${c%%:*}")"
      fi
      [ -n "$a" ] || { echo "frame_ratios.sh: $c in round $r gave no figure" >&2; exit 1; }
      cpu["$c,$r"]="$a"
      line+=" $c $a"
    done
    echo "$line ms"
  done
  for c in "${configs[@]}"; do
    [ "$c" != empty ] || continue
    n="${c#*:}"
    frame=(); ratios=(); per=()
    for ((r = 1; r <= runs; ++r)); do
      a="${cpu[$c,$r]}"; b="${cpu[empty,$r]}"
      frame+=("$a")
      ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
      per+=("$(awk -v a="$a" -v b="$b" -v n="$n" 'BEGIN { printf "%.4f", (a - b) / n }')")
    done
    label="crowd ${c%%:*} $n, frame ms"; median "${frame[@]}"
    label="crowd ${c%%:*} $n over the empty town"; median "${ratios[@]}"
    label="crowd ${c%%:*} $n, ms a member"; digits=4 median "${per[@]}"
  done
  empties=()
  for ((r = 1; r <= runs; ++r)); do empties+=("${cpu[empty,$r]}"); done
  label="empty town, frame ms"; median "${empties[@]}"
  exit 0
fi

ratios=()
nearest=()
for ((r = 1; r <= runs; ++r)); do
  if [ "$mode" = passes ]; then
    a="$(frame_cpu --vehicle 400,3,-20,1,0,0)"
    b="$(pass_cpu 1)"
    c="$(pass_cpu 0)"
    nearest+=("$(awk -v a="$a" -v c="$c" 'BEGIN { printf "%.2f", a / c }')")
    label="in-car frame $a ms, full-screen pass $b ms (nearest texels $c ms: ${nearest[-1]})"
  else
    a="$(frame_cpu --text-draws "$textdraws")"
    b="$(frame_cpu)"
    label="frame with $textdraws text draws $a ms, without $b ms"
  fi
  [ -n "$a" ] && [ -n "$b" ] || { echo "frame_ratios.sh: run $r gave no figure" >&2; exit 1; }
  ratio="$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
  ratios+=("$ratio")
  echo "pair $r: $label: $ratio"
done
label=ratio; median "${ratios[@]}"
[ "$mode" != passes ] || { label="over nearest texels"; median "${nearest[@]}"; }
