#!/bin/bash
# Times what starting through the `brindleaf` command adds before the comparison starts (a link to
# the executable now; a launcher program in earlier builds): `brindleaf --brief` on two tiny files,
# from the build tree and as installed (into a temporary prefix), against the executable called
# directly and cmp. A shared machine's load drifts, so the commands are timed together in
# several short hyperfine rounds; prints, per command, the median over the rounds of its median and of
# its median over cmp's in the same round, and its fastest run.
#
# Usage: bench/launcher_tiny_files.sh [BUILD_DIR] [WORK_DIR]. ROUNDS (default 7) and RUNS (default
# 100, per command and round) set the counts. Another build's command runs in the same rounds with
# BEFORE_BIN (the bin folder of a build tree, or a copy of its brindleaf and Brindleaf, made with
# cp -a so that a link stays a link) and BEFORE_PREFIX (its installation). Needs hyperfine, python3,
# cmp and cmake (for the install).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-$(mktemp -d)}
runs=${RUNS:-100}
rounds=${ROUNDS:-7}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -x "$build/bin/brindleaf" ] || { echo "no brindleaf command at $build/bin/brindleaf" >&2; exit 2; }
cmake --install "$build" --prefix "$work/prefix" >/dev/null
cd "$work"

printf 'one\ntwo\nthree\n' >left.txt
printf 'one\nTWO\nthree\n' >right.txt

names=(cmp executable "build launcher" "installed launcher")
commands=("cmp left.txt right.txt" "$build/bin/Brindleaf --cli --brief left.txt right.txt"
  "$build/bin/brindleaf --brief left.txt right.txt" "$work/prefix/bin/brindleaf --brief left.txt right.txt")
if [ -n "${BEFORE_BIN:-}" ]; then
  names+=("before: build launcher") commands+=("$BEFORE_BIN/brindleaf --brief left.txt right.txt")
fi
if [ -n "${BEFORE_PREFIX:-}" ]; then
  names+=("before: installed") commands+=("$BEFORE_PREFIX/bin/brindleaf --brief left.txt right.txt")
fi

export LC_ALL=C
for round in $(seq "$rounds"); do
  # Each round starts at another command, so that no command is always timed right after the same one.
  arguments=()
  for ((i = 0; i < ${#names[@]}; i++)); do
    j=$(((i + round) % ${#names[@]}))
    arguments+=(-n "${names[j]}" "${commands[j]}")
  done
  hyperfine -N --warmup 20 --runs "$runs" --ignore-failure --style none --export-json "round-$round.json" \
    "${arguments[@]}" >/dev/null 2>&1
done
ROUNDS=$rounds NAMES="$(printf '%s\n' "${names[@]}")" python3 - <<'PY'
import json, os, statistics
names = os.environ["NAMES"].splitlines()
rounds = [{r["command"]: r for r in json.load(open("round-%d.json" % (i + 1)))["results"]}
          for i in range(int(os.environ["ROUNDS"]))]
# The fastest run shows the start-up cost with the least of the machine's other load in it.
print("%-24s %10s %8s %8s %8s" % ("command", "median ms", "over cmp", "min ms", "over cmp"))
fastestCmp = min(r["cmp"]["min"] for r in rounds)
for name in names:
    medians = [r[name]["median"] for r in rounds]
    ratios = [r[name]["median"] / r["cmp"]["median"] for r in rounds]
    fastest = min(r[name]["min"] for r in rounds)
    print("%-24s %10.2f %8.2f %8.2f %8.2f" % (name, statistics.median(medians) * 1000, statistics.median(ratios),
                                            fastest * 1000, fastest / fastestCmp))
PY
