#!/bin/bash
# Times what the `brindleaf` launcher adds before the comparison starts: `brindleaf --brief` on two
# tiny files, from the build tree and as installed (into a temporary prefix), against the executable
# called directly and cmp. A shared machine's load drifts, so the commands are timed together in
# several short hyperfine rounds; prints, per command, the median over the rounds of its median and of
# its median over cmp's in the same round, and its fastest run.
#
# Usage: bench/launcher_tiny_files.sh [BUILD_DIR] [WORK_DIR]. ROUNDS (default 7) and RUNS (default
# 100, per command and round) set the counts. Another build's launchers run in the same rounds with
# BEFORE_BIN (the bin folder of a build tree, or a copy of its brindleaf and Brindleaf) and
# BEFORE_PREFIX (its installation). Needs hyperfine, python3, cmp and cmake (for the install).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-$(mktemp -d)}
runs=${RUNS:-100}
rounds=${ROUNDS:-7}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -x "$build/bin/brindleaf" ] || { echo "no launcher at $build/bin/brindleaf" >&2; exit 2; }
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cd "$work"

printf 'one\ntwo\nthree\n' >left.txt
printf 'one\nTWO\nthree\n' >right.txt

before=()
if [ -n "${BEFORE_BIN:-}" ]; then
  before+=(-n "before: build launcher" "$BEFORE_BIN/brindleaf --brief left.txt right.txt")
fi
if [ -n "${BEFORE_PREFIX:-}" ]; then
  before+=(-n "before: installed" "$BEFORE_PREFIX/bin/brindleaf --brief left.txt right.txt")
fi

export LC_ALL=C
for round in $(seq "$rounds"); do
  hyperfine -N --warmup 20 --runs "$runs" --ignore-failure --style none --export-json "round-$round.json" \
    -n cmp "cmp left.txt right.txt" \
    -n executable "$build/bin/Brindleaf --cli --brief left.txt right.txt" \
    -n "build launcher" "$build/bin/brindleaf --brief left.txt right.txt" \
    -n "installed launcher" "$work/prefix/bin/brindleaf --brief left.txt right.txt" "${before[@]}" >/dev/null 2>&1
done
ROUNDS=$rounds python3 - <<'PY'
import json, os, statistics
rounds = [json.load(open("round-%d.json" % (i + 1)))["results"] for i in range(int(os.environ["ROUNDS"]))]
# The fastest run shows the start-up cost with the least of the machine's other load in it.
print("%-24s %10s %8s %8s %8s" % ("command", "median ms", "over cmp", "min ms", "over cmp"))
for index, first in enumerate(rounds[0]):
    medians = [r[index]["median"] for r in rounds]
    ratios = [r[index]["median"] / r[0]["median"] for r in rounds]
    fastest = min(r[index]["min"] for r in rounds)
    print("%-24s %10.2f %8.2f %8.2f %8.2f" % (first["command"], statistics.median(medians) * 1000,
                                            statistics.median(ratios), fastest * 1000,
                                            fastest / min(r[0]["min"] for r in rounds)))
PY
