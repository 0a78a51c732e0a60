#!/usr/bin/env bash
# Installs what is missing, builds Tarnwick Contacts and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF -DTW_BENCH=OFF >/dev/null
# The program and its launcher of mail and web links, which it finds beside it.
cmake --build build-release --target tarnwick-contacts lnch2
exec ./build-release/app/tarnwick-contacts "$@"
