#!/bin/bash
# Peak memory of kdiff3 and of Brindleaf's own executable opening the pairs of
# window_comparison_memory_bench (200,000 and 1,000,000 lines), on the same display and in the same
# run, three interleaved runs each with their medians: both run on the display in $DISPLAY (an Xvfb
# of your own), their VmHWM is read until it has not grown for five seconds, then they are ended.
# The benchmark itself runs on the offscreen platform last; a program's peak there is not its peak
# on a display (kdiff3's is about 55 MB lower offscreen), so compare like with like.
#
# Usage: DISPLAY=:N bench/window_comparison_peers.sh [BUILD_DIR] [WORK_DIR]. Needs kdiff3.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-$(mktemp -d)}
bench="$build/bin/window_comparison_memory_bench"
[ -x "$bench" ] || { echo "no benchmark at $bench" >&2; exit 2; }
command -v kdiff3 >/dev/null || { echo "kdiff3 is not installed" >&2; exit 2; }
: "${DISPLAY:?set DISPLAY to an Xvfb of your own}"
# Both programs draw on the display, whatever the caller's platform.
unset QT_QPA_PLATFORM

# Runs "$@" and prints its peak resident size in MB once it has settled.
peak_of() {
  "$@" >/dev/null 2>&1 &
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

median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }

# Brindleaf runs as a first instance of its own each time (a private runtime folder), with its
# settings kept between runs as a user's are.
export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for lines in 200000 1000000; do
  "$bench" --write-pair "$lines" "$work/$lines"
  peers=() ours=()
  for _ in 1 2 3; do
    peers+=("$(peak_of kdiff3 "$work/$lines/left.cpp" "$work/$lines/right.cpp")")
    ours+=("$(peak_of "$build/bin/Brindleaf" "$work/$lines/left.cpp" "$work/$lines/right.cpp")")
  done
  echo "$lines lines: kdiff3 peak $(median "${peers[@]}") MB (${peers[*]}), brindleaf peak $(median "${ours[@]}") MB (${ours[*]})"
done
QT_QPA_PLATFORM=offscreen "$bench"
