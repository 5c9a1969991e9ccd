#!/usr/bin/env bash
# Runs the four Windows programs of dist/ under Wine, through the pipes a
# Windows chess interface makes: pipe_session.exe (pipe_session.cpp, built
# here 64- and 32-bit) drives one scripted UCI session per program. The four
# run at once, each in a working directory of its own that holds the test
# book and the compressed three-man tables. Needs wine (64- and 32-bit), the
# MinGW-w64 cross compilers and the programs in dist/
# (scripts/build-deliverables.sh). No display is needed.
set -euo pipefail
cd "$(dirname "$0")/../.."
start=$(date +%s)

# The driver, built in the deliverables' build directories when they exist.
driver() {
  local dir=$1 toolchain=$2 deliv=$3
  [ -f "$dir/CMakeCache.txt" ] ||
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZEMBA_TESTS=OFF \
      -DZEMBA_DELIVERABLE="$deliv" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" >/dev/null
  cmake --build "$dir" --target pipe_session >/dev/null
}
driver build-w64a mingw-w64-x86_64 w64a
driver build-w32a mingw-w64-i686 w32a

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One prefix for all four, made before they start.
timeout 300 wineboot --init >/dev/null 2>&1 || { echo "wine: wineboot failed"; exit 1; }
timeout 120 wineserver -w || true

programs=(w64a w64b w32a w32b)
for p in "${programs[@]}"; do
  mkdir -p "$work/$p/book" "$work/$p/tb"
  for ext in ctg cto ctb; do cp tests/data/lines.$ext "$work/$p/book/zembabk.$ext"; done
  cp tests/data/tablebases/compressed/*.emd "$work/$p/tb/"
  # Names on Windows ignore letter case: kqk, whose mates the session asks
  # for, is stored under names in other cases.
  mv "$work/$p/tb/kqk.nbw.emd" "$work/$p/tb/KQK.NBW.EMD"
  mv "$work/$p/tb/kqk.nbb.emd" "$work/$p/tb/Kqk.Nbb.Emd"
  cp "dist/zemba-$p.exe" "$work/$p/"
  case $p in w64*) cp build-w64a/pipe_session.exe "$work/$p/" ;; *) cp build-w32a/pipe_session.exe "$work/$p/" ;; esac
done

declare -A pid
for p in "${programs[@]}"; do
  (cd "$work/$p" && timeout -k 10 180 wine pipe_session.exe "zemba-$p.exe" >session.log 2>&1) &
  pid[$p]=$!
done
passed=0 failed=0
for p in "${programs[@]}"; do
  if wait "${pid[$p]}"; then result=passed; passed=$((passed + 1)); else result="FAILED (exit $?)"; failed=$((failed + 1)); fi
  echo "=== zemba-$p.exe: $result"
  tr -d '\r' <"$work/$p/session.log"
done
echo "wine sessions took $(($(date +%s) - start)) s"
echo "wine: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
