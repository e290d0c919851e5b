#!/usr/bin/env bash
# scripts/setup.sh asks dpkg once for every package and installs only what is missing.
#   setup_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
# shellcheck source=tests/scripts/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/check.sh"

mkdir -p "$t/tree/scripts" "$t/tree/.deps/fonts" "$t/bin"
cp "$source_dir/scripts/setup.sh" "$t/tree/scripts/"
touch "$t/tree/.deps/fonts/.done"
# dpkg-query says every package it is asked about is installed but those in $MISSING.
cat >"$t/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
echo call >>"$t/queries"
for a in "\$@"; do
  case "\$a" in -*) continue ;; esac
  case " \${MISSING-} " in *" \$a "*) echo "not-installed \$a" ;; *) echo "installed \$a" ;; esac
done
STUB
printf '#!/usr/bin/env bash\necho "$*" >>"%s/apt"\n' "$t" >"$t/bin/apt-get"
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$t/bin/sudo"
printf '#!/usr/bin/env bash\nexit 0\n' >"$t/bin/npm"
chmod +x "$t/bin/"*

run_setup() {
  rm -f "$t/queries" "$t/apt"
  MISSING="$1" PATH="$t/bin:$PATH" bash "$t/tree/scripts/setup.sh" >"$t/out" 2>&1
}

run_setup ""
status=$?
[ "$status" -eq 0 ] || fail "all installed: exit code $status"
[ "$(wc -l <"$t/queries")" -eq 1 ] || fail "all installed: $(wc -l <"$t/queries") package queries, not one"
[ ! -e "$t/apt" ] || fail "all installed: apt-get ran: $(cat "$t/apt")"
[ ! -s "$t/out" ] || fail "all installed: it said: $(cat "$t/out")"

run_setup "libopus-dev"
[ "$(wc -l <"$t/queries")" -eq 1 ] || fail "one missing: $(wc -l <"$t/queries") package queries, not one"
grep -q -- "install .* libopus-dev$" "$t/apt" || fail "one missing: apt-get was not asked for it: $(cat "$t/apt" 2>/dev/null)"
[ "$(grep -c install "$t/apt")" -eq 1 ] || fail "one missing: apt-get install ran more than once"
grep -q "^setup: installing libopus-dev " "$t/out" || fail "one missing: it did not say so: $(cat "$t/out")"

finish
