#!/usr/bin/env bash
# Builds the engine and its tests, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 4)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZEMBA_CHECKS=OFF >/dev/null
cmake --build build -j "$jobs"
# A second build with the position invariant checks on runs the unit tests too.
cmake -S . -B build-checks -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBA_CHECKS=ON >/dev/null
cmake --build build-checks -j "$jobs"
status=0
(cd build && ctest --output-on-failure -j "$jobs") || status=1
(cd build-checks && ctest --output-on-failure -j "$jobs") || status=1
exit $status
