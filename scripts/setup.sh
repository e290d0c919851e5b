#!/usr/bin/env bash
# Installs everything the project builds and runs with: Debian packages (with the virtual
# X display and the X input tool the window tests run with, the colour emoji font the UI kit
# falls back to for emoji, and Python and gdb for the random player, tools/soak), and the
# Montserrat fonts from npm. Idempotent; quiet and fast when all is present.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libopus-dev libenet-dev libopenal-dev libopenal-data libmpg123-dev
  nlohmann-json3-dev libimgui-dev libmimalloc-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libgbm1
  libsdl2-dev libcurl4-openssl-dev libcairo2-dev libpango1.0-dev
  libssl-dev libzip-dev libstb-dev
  lame sox
  xvfb xdotool x11-xkb-utils libxtst-dev
  fonts-dejavu-core fonts-noto-color-emoji
  nodejs
  python3 gdb
)

# One query for all: the names dpkg has installed ("installed" is the last state of an
# unpacked and configured package); a name it does not know is missing too.
declare -A installed=()
while read -r state name; do
  [ "$state" = installed ] && installed["$name"]=1
done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]-}" ] || missing+=("$p")
done

# npm ships inside some nodejs builds and as its own package in others.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]} (apt-get; this can take a few minutes)"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Fonts for the UI kit, kept under .deps/ (ignored by git).
fonts="$here/.deps/fonts"
if [ ! -f "$fonts/.done" ]; then
  echo "setup: fetching Montserrat fonts from npm"
  mkdir -p "$here/.deps/npm" "$fonts"
  (cd "$here/.deps/npm" && npm install --silent --no-audit --no-fund --prefix . @expo-google-fonts/montserrat >/dev/null)
  find "$here/.deps/npm/node_modules/@expo-google-fonts/montserrat" -name '*.ttf' -exec cp {} "$fonts/" \;
  touch "$fonts/.done"
fi
