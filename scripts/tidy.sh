#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy on the project's own sources (app,
# forms, sync, rules, storage, model, platform, launcher, and with
# tests/.clang-tidy the tests and benchmarks; never a generated file), with
# the compile commands of a configured build folder:
#   bash scripts/tidy.sh [build folder]      (default: build-test-plain)
# Fails on any finding, except a function listed in
# scripts/tidy-complex-functions.txt going over the complexity limit; fails
# too on a listed function that is under the limit by now. TIDY_FILES=<regex>
# checks only the sources whose path matches (e.g. TIDY_FILES=rules/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-test-plain}
jobs=${TIDY_JOBS:-$(nproc)}
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure $build first" >&2; exit 2; }
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
rc=0
"$tidy" -p "$build" -j "$jobs" -quiet \
  "^$root/${TIDY_FILES:+(?=.*$TIDY_FILES)}(app|forms|sync|rules|storage|model|platform|launcher|tests|bench)/" \
  >"$out/raw" 2>&1 || rc=$?
# run-clang-tidy always asks for colours: take them out before reading.
sed 's/\x1b\[[0-9;]*m//g' "$out/raw" >"$out/log"
# One line per finding (a header's findings repeat for every file including it).
grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error): ' "$out/log" | sort -u >"$out/findings" || true

: >"$out/allowed"
stale=0
while read -r file function; do
  pattern="^$root/$file:[0-9]+:[0-9]+: warning: function '$function' has cognitive complexity of"
  echo "$pattern" >>"$out/allowed"
  if [ -z "${TIDY_FILES:-}" ] && ! grep -qE "$pattern" "$out/findings"; then
    echo "scripts/tidy-complex-functions.txt: $file $function is under the limit now: remove its line"
    stale=1
  fi
done < <(grep -vE '^\s*(#|$)' scripts/tidy-complex-functions.txt)
grep -vE -f "$out/allowed" "$out/findings" >"$out/left" || true

if [ -s "$out/left" ]; then
  # The findings with their context, as clang-tidy printed them.
  cat "$out/log"
  echo "== clang-tidy: $(wc -l <"$out/left") finding(s):"
  cat "$out/left"
  exit 1
fi
if [ "$rc" -ne 0 ]; then
  cat "$out/log"
  echo "== clang-tidy failed ($rc)"
  exit 1
fi
[ "$stale" -eq 0 ] || exit 1
echo "== clang-tidy: clean"
