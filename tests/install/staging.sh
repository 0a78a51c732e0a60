#!/usr/bin/env bash
# An install from the build tree into a staging prefix: every file lands under
# that prefix (the start at login under its etc/xdg/autostart, naming the
# program by its path), and the program installed there finds its launcher,
# its printer module and its shared data under the same prefix.
# Usage: staging.sh BUILD-DIR [PROBE PROGRAM-FOLDER] (PROBE: tw_install_probe;
# PROGRAM-FOLDER: the folder of the program in the build tree). Without a
# probe, only where the files land is checked.
set -uo pipefail
build=$1 probe=${2:-} program_folder=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
stage="$tmp/stage prefix"
fail=0
check() { if "$@"; then echo "ok: $*"; else echo "FAILED: $*"; fail=1; fi; }

if ! cmake --install "$build" --prefix "$stage" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAILED: cmake --install"
  exit 1
fi
outside=$(grep -v -F "$stage/" "$build/install_manifest.txt" || true)
check test -z "$outside"
[ -z "$outside" ] || echo "installed outside the prefix: $outside"

entry="$stage/etc/xdg/autostart/tarnwick-contacts.desktop"
check test -f "$entry"
check grep -qxF "Exec=\"$stage/bin/tarnwick-contacts\"" "$entry"
if command -v desktop-file-validate >/dev/null; then check desktop-file-validate "$entry"; fi
check test -d "$stage/var/lib/tarnwick-contacts"
check test -x "$stage/bin/tarnwick-contacts"

[ -n "$probe" ] || exit $fail
"$probe" "$stage/bin" >"$tmp/places" || fail=1
cat "$tmp/places"
place() { sed -n "s/^$1: //p" "$tmp/places"; }
check test "$(place installed)" = 1
check test "$(place launcher)" = "$stage/libexec/tarnwick-contacts/"
check test -x "$(place launcher)lnch2"
check test "$(place shared)" = "$stage/var/lib/tarnwick-contacts/"
check test "${place_modules:=$(place modules)}" != "${place_modules#"$stage/"}"
check test -f "$(place modules)printing.so"
# The program in the build tree is not an install.
check sh -c '"$1" "$2" | grep -qx "installed: 0"' sh "$probe" "$program_folder"
exit $fail
