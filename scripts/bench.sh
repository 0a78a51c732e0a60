#!/usr/bin/env bash
# Start-up against a minimal Qt window, in one session with a D-Bus session
# bus (as a desktop has). Two starts of the program: a first start, on a new
# data folder each run (creates every file and shows the window), and a later
# start (as at login: the settings are there, the program waits in the tray).
# hyperfine prepares only timed runs, so there is no warm-up run; compare the
# fastest runs, which a shared machine disturbs least.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF >/dev/null
cmake --build build-bench --target bench_startup bench_minimal_window >/dev/null
started=""
if [ -z "${DISPLAY:-}" ]; then
  eval "$(tests/desktop/session.sh)"
  started="$TW_SESSION_DIR"
fi
trap '[ -n "$started" ] && kill $(cat "$started/pids") 2>/dev/null || true' EXIT
work=$(mktemp -d)
export QT_QPA_PLATFORM=xcb
# The later start's data: left by one start of its own.
env XDG_DATA_HOME="$work/later" build-bench/bench/bench_startup
bench() {
  # One preparation for each command, in order: only the first start's
  # folders are removed.
  hyperfine -N --warmup 0 --runs "${RUNS:-30}" --export-markdown "$work/result.md" \
    --prepare true --prepare true --prepare "rm -rf $work/xdg build-bench/bench/Data" \
    -n minimal-window "build-bench/bench/bench_minimal_window" \
    -n later-start "env XDG_DATA_HOME=$work/later build-bench/bench/bench_startup" \
    -n first-start "env XDG_DATA_HOME=$work/xdg build-bench/bench/bench_startup"
}
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  export -f bench
  export work
  dbus-run-session -- bash -c bench
else
  bench
fi
cat "$work/result.md"
