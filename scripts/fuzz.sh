#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz) with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, then runs every target at once for a bounded
# time, starting from its seed corpus. Any finding fails the run: the target's
# report is shown with the input that caused it (hex and base64) and the
# command that replays it. New inputs are kept in a scratch corpus, so the
# seed corpora in the repository stay as they are.
#   scripts/fuzz.sh [seconds per target] [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-30}"
build="${2:-$root/build-fuzz}"
jobs="${ZEMBA_JOBS:-$(nproc 2>/dev/null || echo 4)}"

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEMBA_FUZZ=ON -DZEMBA_SANITIZE=address,undefined -DZEMBA_CHECKS=OFF -DZEMBA_TESTS=OFF >/dev/null
if ! cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1; then
  cat "$build/build.log"
  echo "fuzz: the build failed"
  exit 1
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/zemba-fuzz-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

targets=()
for bin in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$bin" ] && targets+=("$(basename "$bin")")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no targets built"; exit 1; }

run_one() {
  local name=$1 dir="$work/$1"
  mkdir -p "$dir/new" "$dir/found"
  # An input takes well under a second: thirty seconds on one is a hang, even
  # on a busy machine.
  TMPDIR="$dir" "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$dir/found/" \
    "$dir/new" "$root/tests/fuzz/corpus/$name" >"$dir/log" 2>&1
}

pids=()
for name in "${targets[@]}"; do
  run_one "$name" &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/$name/log" | grep -o '[0-9]*$' || true)
    echo "fuzz $name: ${runs:-?} inputs in ${seconds} s, no finding"
  else
    status=1
    echo "fuzz $name: FINDING"
    tail -n 60 "$work/$name/log"
    for f in "$work/$name"/found/*; do
      [ -f "$f" ] || continue
      echo "--- input $(basename "$f") ($(wc -c <"$f") bytes), hex:"
      od -A x -t x1z -v "$f" | head -n 64
      echo "--- base64:"
      base64 "$f"
      echo "--- replay: base64 -d > input <<<'...'; $build/tests/fuzz/$name input"
    done
  fi
done
exit $status
