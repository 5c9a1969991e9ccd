#!/usr/bin/env bash
# Builds the engine and its tests in five trees and runs every suite:
#   build          the host program, Release
#   build-checks   with the position invariant checks (ZEMBA_CHECKS)
#   build-linux32  the revision 12 program (-m32) with its own expected values,
#                  the tree scripts/build-deliverables.sh builds it in
#   build-asan     with AddressSanitizer and UndefinedBehaviorSanitizer
#   build-tsan     with ThreadSanitizer, for the thread tests
# ZEMBA_JOBS caps the parallel work (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${ZEMBA_JOBS:-$(nproc 2>/dev/null || echo 4)}

# Includes keep the layer order: platform < core < eval < book < tablebase < search < uci.
./scripts/check_layers.sh

configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G "Unix Makefiles" "$@" >/dev/null
}
configure build -DCMAKE_BUILD_TYPE=Release -DZEMBA_CHECKS=OFF -DZEMBA_SANITIZE=
configure build-checks -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBA_CHECKS=ON -DZEMBA_SANITIZE=
configure build-linux32 -DCMAKE_BUILD_TYPE=Release -DZEMBA_DELIVERABLE=linux32 -DZEMBA_TESTS=ON
configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBA_CHECKS=OFF \
  -DZEMBA_SANITIZE=address,undefined
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBA_CHECKS=OFF -DZEMBA_SANITIZE=thread

# The trees build at once and share one pool of $jobs through make's job
# server; each tree's output goes to its build.log, shown when it fails.
make -j "$jobs" --no-print-directory -f - <<'EOF'
trees := build build-checks build-linux32 build-asan build-tsan
targets_build-tsan := zemba zemba_tests
all: $(trees)
$(trees):
	+@$(MAKE) --no-print-directory -C $@ $(targets_$@) > $@/build.log 2>&1 \
	  || { tail -n 60 $@/build.log; echo "$@: build failed"; exit 1; }
.PHONY: all $(trees)
EOF
echo "[${SECONDS}s] five trees built"

# A refused allocation returns null under AddressSanitizer, as it does
# without it: the engine copes with short memory.
export ASAN_OPTIONS="allocator_may_return_null=1:${ASAN_OPTIONS:-}"

status=0
suite() {  # suite NAME DIR CTEST-ARGS...: one ctest run, its output kept in DIR/NAME.log
  local name=$1 dir=$2
  shift 2
  if (cd "$dir" && ctest --output-on-failure "$@") >"$dir/$name.log" 2>&1; then
    echo "[${SECONDS}s] $dir: $name: $(grep -E 'tests passed' "$dir/$name.log")"
  else
    cat "$dir/$name.log"
    echo "[${SECONDS}s] $dir: $name: FAILED"
    return 1
  fi
}

# Tests that keep many threads busy, and the timed games, run apart from the
# rest so that clock-sensitive searches are not starved of CPU. The other
# suites run side by side, each with a share of the cores, when there are
# cores enough: their time goes mostly to a few long single-thread tests. On
# a small machine they run one after another.
heavy='ThreadStress|TwoEnginesPlayAGame|match_short'
suites=(build build-checks build-linux32 build-asan)
if [ "$jobs" -lt $((2 * ${#suites[@]})) ]; then
  for dir in "${suites[@]}"; do suite light "$dir" -j "$jobs" -E "$heavy" || status=1; done
else
  share=$(((jobs + ${#suites[@]} - 1) / ${#suites[@]}))
  pids=()
  for dir in "${suites[@]}"; do
    suite light "$dir" -j "$share" -E "$heavy" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
fi

for dir in "${suites[@]}"; do
  suite stress "$dir" -j 2 -R ThreadStress || status=1
  suite games "$dir" -R 'TwoEnginesPlayAGame|match_short' || status=1
done
if ZEMBA_JOBS=$jobs ./scripts/tsan_stress.sh "$PWD/build-tsan" >build-tsan/tsan.log 2>&1; then
  echo "[${SECONDS}s] build-tsan: thread tests: $(grep -E '^\[  PASSED  \]' build-tsan/tsan.log)"
else
  cat build-tsan/tsan.log
  echo "[${SECONDS}s] build-tsan: thread tests: FAILED"
  status=1
fi
exit $status
