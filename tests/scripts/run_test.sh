#!/usr/bin/env bash
# scripts/run.sh as a user meets it, in a copy of the tree: its own flags are checked
# before anything runs; every client flag is checked by the client before a data
# folder is made or a server started; the build shows its progress; a settings file
# the user changed in the data folder is kept; the sample world is written once, and
# only with --nick (without it the launcher downloads it); the local web API's folder
# is made again only when what it is made from changed; a broken launcher.json is named
# with its fault without --verbose.
#   run_test.sh SOURCE_DIR CLIENT
set -uo pipefail
source_dir="$1"
client="$2"
# shellcheck source=tests/scripts/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

tree="$t/tree"
mkdir -p "$tree/scripts" "$tree/build" "$t/bin" "$tree/tools/webapi" "$tree/config"
cp "$source_dir/scripts/run.sh" "$tree/scripts/"
cp -R "$source_dir/tools/webapi/sample" "$tree/tools/webapi/"
cp "$source_dir/config/stream_scramble.ini" "$tree/config/"
# Stand-ins: setup notes that it ran; the build says a step and then has the client
# in place, as a first build would; the test server notes that it started.
printf 'touch "%s/setup-ran"\n' "$t" >"$tree/scripts/setup.sh"
cat >"$t/bin/cmake" <<STUB
#!/usr/bin/env bash
if [ "\$1" = --build ]; then
  echo "[1/1] Linking CXX executable client"
  ln -sf "$client" "$tree/build/client"
fi
STUB
cat >"$tree/build/testserver" <<STUB
#!/usr/bin/env bash
touch "$t/server-started"
echo "testserver: listening on 127.0.0.1:7777"
exec sleep 30
STUB
# The world generator notes its arguments and leaves the files the script looks for.
mkdir -p "$tree/build/tools/worldgen"
cat >"$tree/build/tools/worldgen/make_sample_world" <<STUB
#!/usr/bin/env bash
echo "\$*" >>"$t/world-made"
mkdir -p "\$3/models" "\$3/data" && touch "\$3/models/vornix.img" "\$3/data/timecyc.json" "\$3/data/colorcycle.dat"
STUB
# The web API's folder maker notes each time it makes the folder; the web API says it serves;
# no port of this machine counts as taken (ss), so that other runs cannot make this one fail.
mkdir -p "$tree/build/tools/webapi"
cat >"$tree/build/tools/webapi/make_webapi_root" <<STUB
#!/usr/bin/env bash
echo "\$*" >>"$t/root-made"
mkdir -p "\$5/cdn/files"
STUB
cat >"$tree/build/webapi" <<STUB
#!/usr/bin/env bash
echo "webapi: serving \$2 on http://127.0.0.1:47802/"
exec sleep 30
STUB
printf '#!/usr/bin/env bash\n' >"$t/bin/ss"
chmod +x "$t/bin/cmake" "$tree/build/testserver" "$tree/build/tools/worldgen/make_sample_world" \
  "$tree/build/tools/webapi/make_webapi_root" "$tree/build/webapi" "$t/bin/ss"
root_files_before=0
[ -e /files ] && root_files_before=1

# Runs the copied script from an empty folder with a home of its own.
run() {
  rm -rf "${t:?}/cwd" "${t:?}/home" "$t/setup-ran" "$t/server-started" "$t/world-made" "$tree/build/client"
  mkdir -p "$t/cwd"
  (cd "$t/cwd" && env -u KESTREL_DATA_HOME -u XDG_DATA_HOME -u DISPLAY -u WAYLAND_DISPLAY HOME="$t/home" \
    PATH="$t/bin:$PATH" timeout 60 bash "$tree/scripts/run.sh" "$@" >"$t/out" 2>"$t/err")
  status=$?
}

# Nothing made or started: no home, nothing in the working folder or at the root.
nothing_made() {
  local what="$1"
  [ ! -e "$t/home" ] || fail "$what: made $t/home"
  [ -z "$(ls -A "$t/cwd")" ] || fail "$what: wrote into the working folder: $(ls -A "$t/cwd")"
  [ ! -e "$t/server-started" ] || fail "$what: started the test server"
  [ ! -e "$t/world-made" ] || fail "$what: wrote the sample world"
  [ -e /files ] && ((!root_files_before)) && fail "$what: made /files"
  return 0
}

# The script's own checks, before setup or build.
run --help
[ "$status" -eq 0 ] || fail "--help: exit code $status"
grep -q "^usage: scripts/run.sh" "$t/out" || fail "--help: no usage: $(cat "$t/out")"
[ ! -e "$t/setup-ran" ] || fail "--help: ran setup"
nothing_made "--help"

for args in "--bogus" "--headless --bogus" "--data-home" "--headless --data-home" "--data-home --frames 3" \
  "--server"; do
  read -r -a list <<<"$args"
  run "${list[@]}"
  [ "$status" -eq 2 ] || fail "$args: exit code $status, not 2"
  [ ! -e "$t/setup-ran" ] || fail "$args: ran setup before refusing"
  grep -q "^run.sh: \(unknown option\|.* needs a value\)" "$t/err" || fail "$args: no reason given: $(cat "$t/err")"
  nothing_made "$args"
done
run --data-home ""
[ "$status" -eq 2 ] || fail "an empty --data-home: exit code $status, not 2"
nothing_made "an empty --data-home"

# The client's checks, after the build and before anything else.
for args in "--size 0x0" "--size 720x1280" "--size 1280x720junk" "--frames 0" "--frames 10x" \
  "--screenshot $t/missing/shot.png" "--server nowhere"; do
  read -r -a list <<<"$args"
  run "${list[@]}" --data-home "$t/data"
  [ "$status" -eq 2 ] || fail "$args: exit code $status, not 2"
  grep -q "^client: --[a-z]* .*: " "$t/err" || fail "$args: the client gave no reason: $(cat "$t/err")"
  grep -q "^run.sh: first build: " "$t/out" || fail "$args: the first build was not explained: $(cat "$t/out")"
  grep -q "^\[1/1\] Linking" "$t/out" || fail "$args: the build's progress was not shown"
  [ ! -e "$t/data" ] || fail "$args: made the data folder"
  nothing_made "$args"
done

# Values the client refuses only by reading them: settings that are not a JSON object and
# a data folder that is a file.
touch "$t/plain"
for args in "--settings {fps:30}" "--settings [1]" "--data-home $t/plain" "--data-home $t/plain/home"; do
  read -r -a list <<<"$args"
  run --data-home "$t/data" "${list[@]}"
  [ "$status" -eq 2 ] || fail "$args: exit code $status, not 2"
  grep -q "^client: --[a-z-]* .*: \(wants a JSON object\|it is a file\|it cannot be made\)" "$t/err" ||
    fail "$args: the client gave no reason: $(cat "$t/err")"
  [ ! -e "$t/data" ] || fail "$args: made the data folder"
  nothing_made "$args"
done

# The script knows the client's flags as the client lists them.
client_flags="$("$client" --help | grep -oE '^  --[a-z-]+' | tr -d ' ' | grep -vx -e --server -e --check | sort)"
run --help
script_flags="$(sed -n '/^client flags/,$p' "$t/out" | tail -n +2 | grep -oE -- '--[a-z-]+' | sort -u)"
[ "$client_flags" = "$script_flags" ] ||
  fail "run.sh's client flags differ from the client's:" $script_flags / $client_flags

# A run against a given server: no test server; the shipped settings files are put in
# the data folder, and the one the user changed is kept, with a line saying so.
# The user's copy is a valid one with a note of their own (a copy the client cannot use
# ends a joining client at once).
mkdir -p "$t/data/files/config"
mine="$(sed '0,/{/s//{ "_mine": true,/' "$source_dir/config/protocol.json")"
printf '%s\n' "$mine" >"$t/data/files/config/protocol.json"
run --server 127.0.0.1:9 --headless --frames 2 --data-home "$t/data"
[ "$status" -eq 0 ] || fail "a run: exit code $status: $(cat "$t/out" "$t/err")"
grep -q "^client: ran 2 frames" "$t/out" || fail "a run: no last line: $(cat "$t/out")"
[ "$(cat "$t/data/files/config/protocol.json")" = "$mine" ] || fail "a run: overwrote the user's settings"
grep -q "^client: kept your $t/data/files/config/protocol.json" "$t/out" || fail "a run: did not say it kept the file"
[ -f "$t/data/files/config/stream_scramble.ini" ] || fail "a run: did not install the missing settings file"
! grep -q "^\[Debug\]" "$t/out" || fail "a run: debug lines without --verbose"
[ ! -e "$t/server-started" ] || fail "a run: started the test server though --server was given"
# Without --nick the game files are the launcher's to download: the script writes none.
[ ! -e "$t/world-made" ] || fail "a run without --nick wrote the sample world: $(cat "$t/world-made")"
[ ! -e "$t/data/files/models" ] || fail "a run without --nick put game files into the data folder"
# With --nick the sample world is written into the data folder's files/ when it has none,
# and only then.
run --server 127.0.0.1:9 --headless --frames 1 --nick Ivan_Ivanov --data-home "$t/data"
[ "$status" -eq 0 ] || fail "a run with --nick: exit code $status: $(cat "$t/out" "$t/err")"
[ "$(cat "$t/world-made" 2>/dev/null)" = "--scramble $tree/config/stream_scramble.ini $t/data/files" ] ||
  fail "a run with --nick: the sample world was not written into the data folder: $(cat "$t/world-made" 2>/dev/null)"
grep -q "^run.sh: wrote the sample world into $t/data/files" "$t/out" || fail "a run with --nick: did not say it wrote the world"
# The sample catalogues go into the data folder's web/ as the web API lays them out (the
# store sandbox's products stay out), so the game without the launcher has its lists.
for f in donate-items.json kestrel-pass.json client/inventory.json client/family_system.json; do
  cmp -s "$tree/tools/webapi/sample/$f" "$t/data/web/$f" || fail "a run with --nick: web/$f is not the sample's"
done
[ ! -e "$t/data/web/sandbox" ] || fail "a run with --nick: put the store sandbox into the data folder"
grep -q "^run.sh: put the sample catalogues into $t/data/web" "$t/out" || fail "a run with --nick: did not say it put the catalogues"
run --server 127.0.0.1:9 --headless --frames 1 --nick Ivan_Ivanov --data-home "$t/data"
[ "$status" -eq 0 ] || fail "a second run: exit code $status: $(cat "$t/out" "$t/err")"
[ ! -e "$t/world-made" ] || fail "a second run: wrote the sample world again"
! grep -q "sample catalogues" "$t/out" || fail "a second run: put the unchanged catalogues again"
# A catalogue the sample changed since is put again.
printf '[]\n' >"$t/data/web/client/inventory.json"
run --server 127.0.0.1:9 --headless --frames 1 --nick Ivan_Ivanov --data-home "$t/data"
cmp -s "$tree/tools/webapi/sample/client/inventory.json" "$t/data/web/client/inventory.json" ||
  fail "a third run: the changed catalogue was not put again"

# With the local servers: the web API's folder is made on the first run, kept while what
# it is made from stays the same, and made again when that changes.
rm -f "$t/root-made" "$tree/build/webapi-root.stamp"
for pass in first second changed; do
  [ "$pass" = changed ] && echo '{"changed": true}' >>"$tree/tools/webapi/sample/servers.json"
  rm -f "$t/root-made"
  run --headless --frames 1 --data-home "$t/data"
  [ "$status" -eq 0 ] || fail "a $pass run with the servers: exit code $status: $(cat "$t/out" "$t/err")"
  grep -q "^run.sh: local web API on 127.0.0.1:47802" "$t/out" || fail "a $pass run: the web API did not start: $(cat "$t/out" "$t/err")"
  made=0
  [ -e "$t/root-made" ] && made=1
  expected=1
  [ "$pass" = second ] && expected=0
  [ "$made" -eq "$expected" ] || fail "a $pass run: the web API's folder made: $made, not $expected"
  ((made)) && { [ "$(cat "$t/root-made")" = "--scramble $tree/config/stream_scramble.ini --sample $tree/tools/webapi/sample $tree/build/webapi-root" ] ||
    fail "a $pass run: the folder was made with $(cat "$t/root-made")"; }
  [ ! -e "$t/world-made" ] || fail "a $pass run: wrote the sample world into the data folder"
done

# A launcher.json the player broke: the terminal names the file and what is wrong with it,
# without --verbose.
printf '{"primaryBaseAddress": 5' >"$t/data/files/config/launcher.json"
run --server 127.0.0.1:9 --headless --frames 30 --data-home "$t/data"
[ "$status" -eq 0 ] || fail "a broken launcher.json: exit code $status: $(cat "$t/out" "$t/err")"
grep -q "^\[Error\]: launcher settings: $t/data/files/config/launcher.json is broken: not JSON" "$t/out" ||
  fail "a broken launcher.json was not named with its fault: $(cat "$t/out")"

finish
