#!/usr/bin/env bash
# Builds the engine and its tests, then runs every test: the host program in a
# plain and a checking build, and the revision 12 program (linux32, -m32) with
# its own expected values.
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
# The revision 12 program, built as scripts/build-deliverables.sh builds it
# (the same tree), with the tests and a GoogleTest of its own code model.
cmake -S . -B build-linux32 -DCMAKE_BUILD_TYPE=Release -DZEMBA_DELIVERABLE=linux32 \
  -DZEMBA_TESTS=ON >/dev/null
cmake --build build-linux32 -j "$jobs"

# Tests that keep many threads busy, and the timed games, run apart from the
# rest so that clock-sensitive searches are not starved of CPU.
heavy='ThreadStress|TwoEnginesPlayAGame|match_short'
status=0
run() { (cd "$1" && shift && ctest --output-on-failure "$@") || status=1; }

# The other suites run side by side, each with a share of the cores, when
# there are cores enough: their time goes mostly to a few long single-thread
# tests. On a small machine they run one after another.
light=(build build-checks build-linux32)
if [ "$jobs" -lt $((2 * ${#light[@]})) ]; then
  for dir in "${light[@]}"; do
    echo "== $dir"
    run "$dir" -j "$jobs" -E "$heavy"
  done
else
  share=$(((jobs + ${#light[@]} - 1) / ${#light[@]}))
  logs=$(mktemp -d)
  pids=()
  for dir in "${light[@]}"; do
    (cd "$dir" && ctest --output-on-failure -j "$share" -E "$heavy") >"$logs/$dir.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!light[@]}"; do
    wait "${pids[$i]}" || status=1
    echo "== ${light[$i]}"
    cat "$logs/${light[$i]}.log"
  done
  rm -rf "$logs"
fi

for dir in "${light[@]}"; do
  echo "== $dir: $heavy"
  run "$dir" -j 2 -R "$heavy"
done
exit $status
