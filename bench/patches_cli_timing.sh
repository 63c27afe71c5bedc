#!/bin/bash
# Times the window-free mode against its peers on the same inputs, in one run:
#   --cli --diff   against diff -u and git diff --no-index (1,000,000-line pair with 1 % changes,
#                  two unrelated 100,000-line files)
#   --cli --brief  against diff -rq (two 100,000-file trees: 2,000 folders, mixed sizes, 1 % changed,
#                  some moved)
#   --cli --quiet  start-up on two tiny files against cmp
# Usage: bench/patches_cli_timing.sh [BUILD_DIR] [WORK_DIR]. Needs hyperfine and python3.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
exe="$build/bin/Brindleaf"
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
[ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 2; }

python3 - <<'PY'
import os, random
random.seed(7)
words = [("w%05d" % i) for i in range(5000)]
def line(r):
    return " ".join(r.choice(words) for _ in range(8)) + "\n"
if not os.path.exists("big-left.txt"):
    r = random.Random(1)
    left = [line(r) for _ in range(1_000_000)]
    right = list(left)
    for i in r.sample(range(len(right)), 10_000):
        right[i] = line(r)
    open("big-left.txt", "w").writelines(left)
    open("big-right.txt", "w").writelines(right)
if not os.path.exists("unrelated-left.txt"):
    r = random.Random(2)
    open("unrelated-left.txt", "w").writelines(line(r) for _ in range(100_000))
    open("unrelated-right.txt", "w").writelines(line(r) for _ in range(100_000))
if not os.path.exists("tiny-left.txt"):
    open("tiny-left.txt", "w").write("one\ntwo\n")
    open("tiny-right.txt", "w").write("one\ntwo\n")
if not os.path.exists("tree-left"):
    r = random.Random(3)
    folders = []
    for i in range(2000):
        depth = r.randint(1, 3)
        folders.append("/".join("d%04d_%d" % (i, k) for k in range(depth)))
    moved = 0
    for n in range(100_000):
        folder = folders[n % 2000]
        size = r.choice([0, 10, 100, 1000, 4000, 20000, 65000]) if r.random() < 0.95 else 300000
        data = os.urandom(size // 2).hex().encode()[:size] + b"\n"
        name = "f%06d.txt" % n
        for side in ("tree-left", "tree-right"):
            os.makedirs(os.path.join(side, folder), exist_ok=True)
        open(os.path.join("tree-left", folder, name), "wb").write(data)
        roll = r.random()
        if roll < 0.01:
            data = data[:-1] + b"changed\n"
        if 0.01 <= roll < 0.011:
            name = "moved-" + name
            moved += 1
        open(os.path.join("tree-right", folder, name), "wb").write(data)
PY

export LC_ALL=C
run() { hyperfine --warmup 1 --ignore-failure --style basic "$@"; }
run --runs 5 --export-markdown big.md \
  -n brindleaf "$exe --cli --diff big-left.txt big-right.txt" \
  -n "diff -u" "diff -u big-left.txt big-right.txt" \
  -n "git diff" "git diff --no-index big-left.txt big-right.txt"
run --runs 5 --export-markdown unrelated.md \
  -n brindleaf "$exe --cli --diff unrelated-left.txt unrelated-right.txt" \
  -n "diff -u" "diff -u unrelated-left.txt unrelated-right.txt" \
  -n "git diff" "git diff --no-index unrelated-left.txt unrelated-right.txt"
run --runs 3 --export-markdown tree.md \
  -n brindleaf "$exe --cli --brief tree-left tree-right" \
  -n "diff -rq" "diff -rq tree-left tree-right"
run -N --runs 300 --export-markdown startup.md \
  -n brindleaf "$exe --cli --quiet tiny-left.txt tiny-right.txt" \
  -n cmp "cmp tiny-left.txt tiny-right.txt"
cat big.md unrelated.md tree.md startup.md
