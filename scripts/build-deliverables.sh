#!/usr/bin/env bash
# Builds the five programs into dist/: zemba-w64a.exe, zemba-w64b.exe (Windows x86-64),
# zemba-w32a.exe, zemba-w32b.exe (Windows x86) with the MinGW-w64 cross compilers, and
# zemba-linux32 (Linux x86, revision 12). Then starts each Linux-runnable one for a
# short UCI smoke test.
set -euo pipefail
cd "$(dirname "$0")/.."
# ZEMBA_JOBS, when set, caps the five parallel builds together.
if [ -n "${ZEMBA_JOBS:-}" ]; then
  jobs=$((ZEMBA_JOBS / 5 > 1 ? ZEMBA_JOBS / 5 : 1))
else
  jobs=$(nproc 2>/dev/null || echo 4)
fi
mkdir -p dist
build_one() {
  local deliv=$1 toolchain=$2
  local dir=build-$deliv
  local args=(-S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZEMBA_TESTS=OFF -DZEMBA_DELIVERABLE="$deliv")
  [ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake")
  cmake "${args[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs" --target zemba >/dev/null
  cp "$dir"/zemba-"$deliv"* dist/
}
build_one w64a mingw-w64-x86_64 &
build_one w64b mingw-w64-x86_64 &
build_one w32a mingw-w64-i686 &
build_one w32b mingw-w64-i686 &
build_one linux32 "" &
fail=0
for job in $(jobs -p); do wait "$job" || fail=1; done
[ $fail -eq 0 ] || { echo "deliverable build failed"; exit 1; }
ls -l dist

# Smoke test of the Linux program: identification and one short search.
out=$( (printf 'uci\nsetoption name OwnBook value false\nposition startpos moves e2e4\ngo depth 6\n'; sleep 5; echo quit) | (cd dist && ./zemba-linux32) )
echo "$out" | grep -qx 'id name Zemba 12 MT' || { echo "linux32: bad identification"; exit 1; }
echo "$out" | grep -q '^bestmove [a-h][1-8][a-h][1-8]' || { echo "linux32: no bestmove"; exit 1; }
echo "deliverables: 5 built, linux32 answered"
