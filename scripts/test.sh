#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Usage: scripts/test.sh [ctest arguments, e.g. -L model]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ -f ui/package-lock.json ]; then (cd ui && npm ci --no-audit --no-fund --loglevel=error); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
cd build
exec ctest --output-on-failure -j "$(nproc)" "$@"
