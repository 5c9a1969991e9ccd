#!/usr/bin/env bash
# Builds the engine and its tests with ThreadSanitizer and runs the short
# multi-thread stress run, the thread pool tests and the tablebase cache shared
# by eight threads. Any race report ends the engine with exit code 66, which fails the run.
#   scripts/tsan_stress.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-tsan}"
jobs="${ZEMBA_JOBS:-6}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEMBA_SANITIZE=thread \
  -DZEMBA_CHECKS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target zemba zemba_tests
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
exec "$build/tests/zemba_tests" \
  --gtest_filter='MaxCpus/ThreadStressShort.*:ThreadShutdown.*:ThreadPool*.*:PlatformLocks.*:SplitPoints.*:TbCacheThreads.*'
