#!/bin/bash
# Time to the shown comparison and peak memory of Brindleaf's own executable, kdiff3 and meld
# opening the pairs of window_comparison_memory_bench (200,000 and 1,000,000 lines), on the same
# display and in the same run, interleaved runs with their medians. Each program is measured up to
# the moment its answer is on screen, and no further:
#   brindleaf  its window title carries the comparison's result ("… — 639 differences");
#   kdiff3     its window is mapped and it has gone idle (it maps the window once it has compared);
#   meld       its window is mapped and it has gone idle (it compares after mapping the window).
# "Idle" is two seconds without work (a blinking caret aside); the time to shown is when that quiet began. The peak is
# VmHWM one second after Brindleaf's title showed the result (so the result's first paint counts),
# and at the end of the quiet for the others. A program that shows nothing within $LIMIT seconds, or
# ends first, is reported with "-" and the peak it reached.
# Every run starts in a fresh HOME (Brindleaf's settings there say its welcome was already seen, as
# for a user past the first start), so no run reads what an earlier one left.
# The benchmark itself runs on the offscreen platform last; a program's peak there is not its peak
# on a display (kdiff3's is about 55 MB lower offscreen), so compare like with like.
#
# Usage: DISPLAY=:N bench/window_comparison_peers.sh [BUILD_DIR] [WORK_DIR]
#   RUNS (3), LIMIT (900 s), LINES ("200000 1000000") and PROGRAMS ("brindleaf kdiff3 meld") may
#   be set. Needs xdotool, and kdiff3 and meld for their rows (a missing one is left out).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-$(mktemp -d)}
bench="$build/bin/window_comparison_memory_bench"
runs=${RUNS:-3}
limit=${LIMIT:-900}
[ -x "$bench" ] || { echo "no benchmark at $bench" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "xdotool is not installed" >&2; exit 2; }
: "${DISPLAY:?set DISPLAY to an Xvfb of your own}"
programs=()
for program in ${PROGRAMS:-brindleaf kdiff3 meld}; do
  if [ "$program" = brindleaf ] || command -v "$program" >/dev/null; then
    programs+=("$program")
  else
    echo "$program is not installed: its row is left out" >&2
  fi
done
# Every program draws on the display, whatever the caller's platform.
unset QT_QPA_PLATFORM
# The settings, caches and runtime folder follow each run's HOME.
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
ticks=$(getconf CLK_TCK)

# A fresh HOME with a private runtime folder (Brindleaf then runs as a first instance of its own).
fresh_home() {
  local home
  home=$(mktemp -d "$work/home.XXXXXX")
  mkdir -p "$home/.config/Brindleaf" "$home/runtime"
  chmod 700 "$home/runtime"
  printf '{"HasSeenWelcome": true}\n' >"$home/.config/Brindleaf/settings.json"
  echo "$home"
}

# Running, not a zombie waiting to be reaped.
alive() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
peak_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
titles_of() { xdotool search --all --onlyvisible --pid "$1" --name . getwindowname %@ 2>/dev/null || true; }
now() { echo "${EPOCHREALTIME/[.,]/}"; }  # microseconds
seconds() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1e6 }'; }

# Runs PROGRAM on the pair in FOLDER and prints "SECONDS PEAK_MB" (SECONDS "-" when nothing was
# shown within the limit).
measure() {
  local program=$1 folder=$2 home
  home=$(fresh_home)
  local command=("$program")
  [ "$program" = brindleaf ] && command=("$build/bin/Brindleaf")
  # A process group of its own, so that its helpers end with it (meld forks a matcher process).
  HOME=$home XDG_RUNTIME_DIR=$home/runtime setsid "${command[@]}" "$folder/left.cpp" "$folder/right.cpp" \
    >"$home/output.log" 2>&1 &
  local pid=$! started shown="" mapped="" quiet="" cpu last_cpu=0 at kb seen=0
  started=$(now)
  while alive "$pid"; do
    sleep 0.1
    at=$(now)
    kb=$(peak_kb "$pid")
    [ -n "$kb" ] && seen=$kb
    [ $(((at - started) / 1000000)) -ge "$limit" ] && break
    if [ "$program" = brindleaf ]; then
      if titles_of "$pid" | grep -Eq ' — ([0-9][0-9,.]* differences?|Files are identical|No .*differences.*|Text is identical.*)$'; then
        shown=$at
        sleep 1
        break
      fi
      continue
    fi
    cpu=$(cpu_of "$pid")
    # A third of a core over the last tenth of a second is work going on; a blinking caret is not.
    if [ $(((cpu - last_cpu) * 30)) -ge "$ticks" ] || [ -z "$quiet" ]; then quiet=$at; fi
    last_cpu=$cpu
    if [ -z "$mapped" ] && [ -n "$(titles_of "$pid")" ]; then mapped=$at; fi
    if [ -n "$mapped" ] && [ $((at - quiet)) -ge 2000000 ] && [ $((at - mapped)) -ge 2000000 ]; then
      shown=$((quiet > mapped ? quiet : mapped))
      break
    fi
  done
  # A program that ended by itself is reported with the last peak seen.
  local peak
  peak=$(peak_kb "$pid")
  [ "${peak:-0}" -gt 0 ] || peak=$seen
  kill -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  if [ -n "$shown" ]; then echo "$(seconds $((shown - started))) $((peak / 1024))"; else echo "- $((peak / 1024))"; fi
}

# The median of numbers ("-" for a run that showed nothing sorts last).
median() {
  printf '%s\n' "$@" | sed 's/^-$/inf/' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' |
    sed 's/^inf$/-/'
}

for lines in ${LINES:-200000 1000000}; do
  "$bench" --write-pair "$lines" "$work/$lines"
  declare -A times=() peaks=()
  for _ in $(seq "$runs"); do
    for program in "${programs[@]}"; do
      read -r time peak < <(measure "$program" "$work/$lines")
      echo "  $lines lines, $program: shown after $time s, peak $peak MB" >&2
      times[$program]+="$time "
      peaks[$program]+="$peak "
    done
  done
  echo "$lines lines (median of $runs; each run in brackets):"
  printf '  %-10s %16s %14s   %s\n' program "shown after (s)" "peak (MB)" runs
  for program in "${programs[@]}"; do
    # shellcheck disable=SC2086
    printf '  %-10s %16s %14s   [%s] [%s]\n' "$program" "$(median ${times[$program]})" \
      "$(median ${peaks[$program]})" "${times[$program]% }" "${peaks[$program]% }"
  done
  unset times peaks
done
QT_QPA_PLATFORM=offscreen "$bench"
