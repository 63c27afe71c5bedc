#!/bin/bash
# Peak memory of kdiff3 opening the pairs of window_comparison_memory_bench (200,000 and 1,000,000
# lines), measured in the same run as that benchmark: kdiff3 runs on the display in $DISPLAY (an
# Xvfb of your own), its VmHWM is read until it has not grown for five seconds, then it is ended.
#
# Usage: DISPLAY=:N bench/window_comparison_peers.sh [BUILD_DIR] [WORK_DIR]. Needs kdiff3.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-$(mktemp -d)}
bench="$build/bin/window_comparison_memory_bench"
[ -x "$bench" ] || { echo "no benchmark at $bench" >&2; exit 2; }
command -v kdiff3 >/dev/null || { echo "kdiff3 is not installed" >&2; exit 2; }
: "${DISPLAY:?set DISPLAY to an Xvfb of your own}"

peak_of_kdiff3() {
  local left=$1 right=$2
  kdiff3 "$left" "$right" >/dev/null 2>&1 &
  local pid=$! peak=0 still=0 started=$SECONDS
  while [ "$still" -lt 10 ] && [ $((SECONDS - started)) -lt 600 ]; do
    sleep 0.5
    local now
    now=$(awk '/^VmHWM:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    if [ "${now:-0}" -gt "$peak" ]; then peak=$now; still=0; else still=$((still + 1)); fi
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo $((peak / 1024))
}

for lines in 200000 1000000; do
  "$bench" --write-pair "$lines" "$work/$lines"
  echo "$lines lines: kdiff3 peak $(peak_of_kdiff3 "$work/$lines/left.cpp" "$work/$lines/right.cpp") MB"
done
QT_QPA_PLATFORM=offscreen "$bench"
