#!/usr/bin/env bash
# Builds the engine and its tests, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZEMBA_JOBS:-$(nproc 2>/dev/null || echo 4)}
# Includes keep the layer order: platform < core < eval < book < tablebase < search < uci.
./scripts/check_layers.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZEMBA_CHECKS=OFF >/dev/null
cmake --build build -j "$jobs"
# A second build with the position invariant checks on runs the tests too.
cmake -S . -B build-checks -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBA_CHECKS=ON >/dev/null
cmake --build build-checks -j "$jobs"

# Tests that keep many threads busy, and the timed game, run apart from the
# rest so that clock-sensitive searches are not starved of CPU.
heavy='ThreadStress|TwoEnginesPlayAGame'
status=0
run() { (cd "$1" && shift && ctest --output-on-failure "$@") || status=1; }
run build -j "$jobs" -E "$heavy"
run build-checks -j "$jobs" -E "$heavy"
run build -j 2 -R "$heavy"
run build-checks -j 2 -R "$heavy"
exit $status
