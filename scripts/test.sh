#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: in a plain
# build and in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# The desktop tests need an X server with a window manager and a tray host;
# without a DISPLAY this script starts its own session for them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

started=""
if [ -z "${DISPLAY:-}" ]; then
  eval "$(tests/desktop/session.sh)"
  started="$TW_SESSION_DIR"
fi
cleanup() { [ -n "$started" ] && kill $(cat "$started/pids") 2>/dev/null || true; }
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

for variant in plain sanitize; do
  dir="build-test-$variant"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_BENCH=OFF)
  [ "$variant" = sanitize ] && flags+=(-DTW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests: $variant build"
  (cd "$dir" && ctest --output-on-failure --timeout 900 -j "$jobs") || status=1
done
exit $status
