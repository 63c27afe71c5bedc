#!/bin/bash
# The image window against ImageMagick's `compare -metric AE` on the same two 8000 × 6000 PNG files
# (window_image_bench --write-pair), in the same run, interleaved: each program's wall time and
# peak resident size (/usr/bin/time), five rounds with their medians. For the window also the time
# from its creation until the comparison and every view's picture are there, and the longest the
# main thread did not turn (window_image_bench --open-pair, offscreen). With BEFORE set to another
# build's window_image_bench, that one runs in each round too.
#
# Usage: bench/window_image_peers.sh [BUILD_DIR] [WORK_DIR]. Needs ImageMagick (compare).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-$(mktemp -d)}
bench="$build/bin/window_image_bench"
[ -x "$bench" ] || { echo "no benchmark at $bench" >&2; exit 2; }
command -v compare >/dev/null || { echo "ImageMagick's compare is not installed" >&2; exit 2; }
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
[ -f "$work/pair/right.png" ] || "$bench" --write-pair "$work/pair" 2>/dev/null

# Debian's ImageMagick policy caps the pixel cache far below two such images ("cache resources
# exhausted"); a policy of our own raises the caps for this run only.
mkdir -p "$work/magick"
cat >"$work/magick/policy.xml" <<'POLICY'
<?xml version="1.0" encoding="UTF-8"?>
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
POLICY
export MAGICK_CONFIGURE_PATH="$work/magick"

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Prints "WALL_MS PEAK_MB" of the command, and its standard output to $work/out.
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>/dev/null || true
  tail -1 "$work/time" | awk '{ printf "%d %d\n", $1 * 1000, $2 / 1024 }'
}

declare -a peerWall peerPeak oursWall oursPeak oursReady oursStall beforeWall beforePeak beforeReady beforeStall
for _ in 1 2 3 4 5; do
  read -r wall peak < <(measure compare -metric AE "$work/pair/left.png" "$work/pair/right.png" null:)
  peerWall+=("$wall") peerPeak+=("$peak")
  read -r wall peak < <(measure "$bench" --open-pair "$work/pair")
  read -r ready stall _ _ <"$work/out"
  oursWall+=("$wall") oursPeak+=("$peak") oursReady+=("$ready") oursStall+=("$stall")
  if [ -n "${BEFORE:-}" ]; then
    read -r wall peak < <(measure "$BEFORE" --open-pair "$work/pair")
    read -r ready stall _ _ <"$work/out"
    beforeWall+=("$wall") beforePeak+=("$peak") beforeReady+=("$ready") beforeStall+=("$stall")
  fi
done
echo "compare -metric AE: $(median "${peerWall[@]}") ms (${peerWall[*]}), peak $(median "${peerPeak[@]}") MB"
report() {
  local name=$1 wall=$2 peak=$3 ready=$4 stall=$5
  echo "$name: $wall ms, $(awk -v a="$wall" -v b="$(median "${peerWall[@]}")" 'BEGIN { printf "%.2f", a / b }')x compare;" \
    "ready after $ready ms; longest stall $stall ms; peak $peak MB"
}
if [ -n "${BEFORE:-}" ]; then
  report "before ($BEFORE)" "$(median "${beforeWall[@]}")" "$(median "${beforePeak[@]}")" \
    "$(median "${beforeReady[@]}")" "$(median "${beforeStall[@]}")"
fi
report "image window" "$(median "${oursWall[@]}")" "$(median "${oursPeak[@]}")" "$(median "${oursReady[@]}")" \
  "$(median "${oursStall[@]}")"
echo "image window rounds: ${oursWall[*]} ms; stalls ${oursStall[*]} ms"
