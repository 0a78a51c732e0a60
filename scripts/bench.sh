#!/usr/bin/env bash
# Start-up to the board shown, against a minimal Qt window, in one session.
# Each run of the program starts on a new data folder (a first start, which
# creates every file and shows the window); hyperfine prepares only timed
# runs, so there is no warm-up run.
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
hyperfine -N --warmup 0 --runs "${RUNS:-30}" \
  --prepare "rm -rf $work/xdg build-bench/bench/Data" \
  --export-markdown "$work/result.md" \
  -n minimal-window "build-bench/bench/bench_minimal_window" \
  -n tarnwick-startup "env XDG_DATA_HOME=$work/xdg build-bench/bench/bench_startup"
cat "$work/result.md"
