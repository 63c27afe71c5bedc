#!/bin/bash
# Times `--cli --diff` against GNU diff -u and git diff --no-index on the same inputs, in one run,
# and prints per case: each tool's median time, ours over the fastest peer, peak memory (and ours
# over GNU diff's) and the number of changed lines in each patch. Our patches must rebuild the
# right side through GNU patch and git apply; the script stops when one does not.
#
# Inputs, made from the C headers under /usr/include (ASCII lines only, in name order, without the
# per-architecture copies of one library's headers, which would make nearly every line repeat):
#   big        1,000,000 lines; 1 % of them changed, removed or repeated from elsewhere
#   unrelated  two different 100,000-line stretches that share only common lines (blank, "}", ...)
#   shuffled   200,000 lines against the same lines in another order
#   blocks     200,000 lines against the same lines cut into 1,000 blocks in another order
#
# Usage: bench/diff_peers.sh [BUILD_DIR] [WORK_DIR]. RUNS (default 1) sets the runs per command,
# CASES (default all four) the cases to run.
# Needs hyperfine, /usr/bin/time (the `time` package), python3, GNU diff and patch, and git.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
exe="$build/bin/Brindleaf"
work=${2:-$(mktemp -d)}
runs=${RUNS:-1}
mkdir -p "$work"
cd "$work"
[ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 2; }

if [ ! -f headers.txt ]; then
  find /usr/include -name '*.h' -type f -not -path '*/archs/*' -print0 | LC_ALL=C sort -z | xargs -0 cat 2>/dev/null |
    LC_ALL=C grep -av $'[\x80-\xff\r]' | head -n 1400000 >headers.txt 2>/dev/null || true
fi
python3 - <<'PY'
import os, random
lines = open("headers.txt", "rb").read().split(b"\n")[:-1]
if len(lines) < 1_400_000:
    raise SystemExit("/usr/include holds too few header lines for the inputs")
def write(name, rows):
    with open(name, "wb") as f:
        f.write(b"".join(row + b"\n" for row in rows))
if not os.path.exists("big-right.txt"):
    r = random.Random(1)
    left = lines[:1_000_000]
    right = list(left)
    for i in sorted(r.sample(range(len(left)), 10_000), reverse=True):
        roll = r.random()
        if roll < 0.5:
            right[i] = right[i] + b" /* edited */"
        elif roll < 0.75:
            del right[i]
        else:
            right.insert(i, left[r.randrange(len(left))])
    write("big-left.txt", left)
    write("big-right.txt", right)
if not os.path.exists("unrelated-right.txt"):
    write("unrelated-left.txt", lines[700_000:800_000])
    write("unrelated-right.txt", lines[1_300_000:1_400_000])
if not os.path.exists("shuffled-right.txt"):
    r = random.Random(2)
    left = lines[1_100_000:1_300_000]
    right = list(left)
    r.shuffle(right)
    write("shuffled-left.txt", left)
    write("shuffled-right.txt", right)
if not os.path.exists("blocks-right.txt"):
    r = random.Random(3)
    left = lines[1_100_000:1_300_000]
    blocks = [left[k:k + 200] for k in range(0, len(left), 200)]
    r.shuffle(blocks)
    write("blocks-left.txt", left)
    write("blocks-right.txt", [row for block in blocks for row in block])
PY

export LC_ALL=C
changed() { echo $(($(grep -c '^[-+]' "$1" || true) - 2)); }
peak() { /usr/bin/time -f %M -o "$1.rss" "${@:2}" >"$1" 2>/dev/null || true; tail -n 1 "$1.rss"; }
median() {
  python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$@"
}

printf '%-10s %-10s %9s %9s %9s\n' case tool "median s" "peak MB" changed >summary.txt
for case in ${CASES:-big unrelated shuffled blocks}; do
  left=$case-left.txt right=$case-right.txt
  hyperfine --warmup 1 --runs "$runs" --ignore-failure --style none --export-json "$case.json" \
    -n ours "$exe --cli --diff $left $right" \
    -n "diff -u" "diff -u $left $right" \
    -n "git diff" "git diff --no-index $left $right" >/dev/null 2>&1
  ourRss=$(peak "$case.ours.patch" "$exe" --cli --diff "$left" "$right")
  gnuRss=$(peak "$case.gnu.patch" diff -u "$left" "$right")
  gitRss=$(peak "$case.git.patch" git diff --no-index "$left" "$right")
  ours=$(median "$case.json" 0) gnu=$(median "$case.json" 1) git=$(median "$case.json" 2)

  # The right side, rebuilt from our patch by both tools (git apply takes minutes over the many
  # hunks of the big case, so that one goes through GNU patch only).
  rm -rf apply && mkdir -p apply/gnu apply/git
  cp "$left" apply/gnu/x
  patch -s --no-backup-if-mismatch apply/gnu/x <"$case.ours.patch"
  cmp -s apply/gnu/x "$right" || { echo "$case: GNU patch did not rebuild the right side" >&2; exit 1; }
  if [ "$case" != big ]; then
    cp "$left" apply/git/x
    sed -e '1s|^--- .*|--- a/x|' -e '2s|^+++ .*|+++ b/x|' "$case.ours.patch" >apply/ours.patch
    (cd apply/git && git apply --whitespace=nowarn -p1 ../ours.patch)
    cmp -s apply/git/x "$right" || { echo "$case: git apply did not rebuild the right side" >&2; exit 1; }
  fi

  for row in "ours $ours $ourRss $case.ours.patch" "diff-u $gnu $gnuRss $case.gnu.patch" \
    "git-diff $git $gitRss $case.git.patch"; do
    set -- $row
    printf '%-10s %-10s %9s %9d %9s\n' "$case" "$1" "$2" $(($3 / 1024)) "$(changed "$4")" >>summary.txt
  done
  python3 -c 'import sys; o, g, t, m, n = map(float, sys.argv[2:]); print("%-10s ratio to the fastest peer: %.2f, peak over diff -u: %.2f" % (sys.argv[1], o / min(g, t), m / n))' \
    "$case" "$ours" "$gnu" "$git" "$ourRss" "$gnuRss" >>summary.txt
done
cat summary.txt
