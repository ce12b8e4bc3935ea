#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
if [ -f ui/package-lock.json ]; then (cd ui && npm ci --no-audit --no-fund --loglevel=error); fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVARD_TESTS=OFF -DTOLVARD_BENCHMARKS=OFF >/dev/null
cmake --build build
if [ ! -x build/src/shell/tolvard-mail ]; then
  echo "The window is not built yet: only the libraries and their tests exist so far." >&2
  exit 1
fi
exec build/src/shell/tolvard-mail "$@"
