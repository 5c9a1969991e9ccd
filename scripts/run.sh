#!/usr/bin/env bash
# Builds the engine (Release) and starts it; it then speaks UCI on stdin/stdout.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZEMBA_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 4)" --target zemba >/dev/null
exec ./build/zemba
