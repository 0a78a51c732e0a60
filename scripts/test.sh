#!/usr/bin/env bash
# Installs what is missing, checks the format and clang-tidy, then builds and
# runs every test twice: in a plain build and in a build with AddressSanitizer
# and UndefinedBehaviorSanitizer.
# The desktop tests need an X server with a window manager and a tray host;
# without a DISPLAY this script starts its own session for them. The keyring
# tests need a Secret Service: without one on the session bus, it starts its
# own (scripts/secret-service.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

started=""
if [ -z "${DISPLAY:-}" ]; then
  eval "$(tests/desktop/session.sh)"
  started="$TW_SESSION_DIR"
fi
# The sync tests need a CardDAV server: without TW_DAV_URL, a Radicale of
# our own on the loopback. ctest starts a Xandikos of its own for the same
# tests run a second time (sync.xandikos.*).
dav_started=""
if [ -z "${TW_DAV_URL:-}" ]; then
  eval "$(scripts/radicale.sh)"
  dav_started="$TW_DAV_DIR"
fi
secrets=""
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] ||
  ! dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
  grep -q "boolean true"; then
  eval "$(scripts/secret-service.sh)"
  secrets="$TW_SECRETS_DIR"
fi
cleanup() {
  [ -n "$started" ] && kill $(cat "$started/pids") 2>/dev/null
  [ -n "$secrets" ] && kill $(cat "$secrets/pids") 2>/dev/null
  [ -n "$dav_started" ] && kill "$TW_DAV_PID" 2>/dev/null && rm -rf "$dav_started"
  true
}
trap cleanup EXIT

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

jobs=$(nproc)
status=0

echo "== format"
if [ -d .git ] && command -v clang-format >/dev/null; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror || status=1
fi

if ! lpstat -r 2>/dev/null | grep -q "scheduler is running"; then
  echo "== printing: no CUPS scheduler is running, the printing tests will be skipped" \
    "(bash scripts/cups-pdf-printer.sh sets one up)"
fi

# The builds of CMakePresets.json: build-test-plain and build-test-sanitize.
for variant in plain sanitize; do
  cmake --preset "$variant" >/dev/null
  cmake --build --preset "$variant" -j "$jobs"
  if [ "$variant" = plain ]; then
    echo "== clang-tidy"
    bash scripts/tidy.sh build-test-plain || status=1
  fi
  echo "== tests: $variant build"
  ctest --preset "$variant" -j "$jobs" || status=1
done
exit $status
