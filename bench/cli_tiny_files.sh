#!/bin/bash
# Times the window-free mode on two tiny text files (`--cli --quiet`, `--brief` and `--diff`)
# against cmp and GNU diff on the same pair, in one hyperfine run, and prints each command's median
# and our medians over cmp's. On files this small the time is start-up: what the executable loads
# before it reads a byte.
#
# Usage: bench/cli_tiny_files.sh [BUILD_DIR] [WORK_DIR]. RUNS (default 300) sets the runs per
# command. Needs hyperfine, python3, cmp and GNU diff.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
exe="$build/bin/Brindleaf"
work=${2:-$(mktemp -d)}
runs=${RUNS:-300}
mkdir -p "$work"
cd "$work"
[ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 2; }

printf 'one\ntwo\nthree\n' >left.txt
printf 'one\nTWO\nthree\n' >right.txt

export LC_ALL=C
hyperfine -N --warmup 20 --runs "$runs" --ignore-failure --style none --export-json tiny.json \
  -n quiet "$exe --cli --quiet left.txt right.txt" \
  -n brief "$exe --cli --brief left.txt right.txt" \
  -n diff "$exe --cli --diff left.txt right.txt" \
  -n cmp "cmp left.txt right.txt" \
  -n "GNU diff" "diff left.txt right.txt" >/dev/null 2>&1
python3 - <<'PY'
import json
results = json.load(open("tiny.json"))["results"]
medians = {r["command"]: r["median"] for r in results}
print("%-9s %10s %8s" % ("command", "median ms", "over cmp"))
for name, median in medians.items():
    print("%-9s %10.2f %8.2f" % (name, median * 1000, median / medians["cmp"]))
PY
