#!/bin/bash
# Times the window-free folder run (`--cli --quiet` and `--cli --brief`) against diff -rq and
# rsync -n (where rsync is at hand) on the same folders, in one hyperfine run per case, and prints
# each command's median, peak memory (also in kilobytes per entry of the left tree, and net of what
# the same command takes for a tiny pair of folders: the process, its task pool, the collator),
# system calls (where strace is at hand) and our medians over diff -rq's. With BEFORE set to another build
# directory, its executable runs in the same hyperfine run too ("quiet-0", "brief-0"), so that a
# change is measured beside what it changes.
#
# Inputs, made once in WORK_DIR:
#   wide   two folders of 8,000 files of 4,096 bytes each, every name on one side only; half of the
#          right files are left files under new names (moved), the others differ from every left
#          file in their first bytes. Names mix case and digit runs, as in photo folders.
#   trees  two 40,000-file trees made of the C headers under /usr/include (copied as often as it
#          takes), 1 % of the right files changed.
#   flat   two folders of the same 64,000 small files, 1 % of the right ones changed: what one
#          wide level costs per entry.
#   tiny   two folders of the same 300 small files: what a run costs whatever its size.
#
# Usage: bench/folders_peers.sh [BUILD_DIR] [WORK_DIR]. RUNS (default 10) sets the runs per command,
# CASES (default "wide trees flat") the cases to run, BEFORE a build directory to compare with. Needs hyperfine, /usr/bin/time (the `time`
# package), python3 and GNU diff.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
exe="$build/bin/Brindleaf"
work=${2:-$(mktemp -d)}
runs=${RUNS:-10}
mkdir -p "$work"
cd "$work"
[ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 2; }
before=""
if [ -n "${BEFORE:-}" ]; then
  before="$(cd "$BEFORE" && pwd)/bin/Brindleaf"
  [ -x "$before" ] || { echo "no executable at $before" >&2; exit 2; }
fi

python3 - <<'PY'
import os, random, shutil
if not os.path.exists("wide/complete"):
    shutil.rmtree("wide", ignore_errors=True)
    os.makedirs("wide/left")
    os.makedirs("wide/right")
    r = random.Random(1)
    def block():
        return r.randbytes(4096)
    for i in range(8000):
        data = block()
        open("wide/left/IMG_%d.JPG" % i, "wb").write(data)
        if i % 2 == 0:
            open("wide/right/img %04d (moved).jpg" % i, "wb").write(data)
        else:
            open("wide/right/Photo-%d.jpg" % i, "wb").write(block())
    open("wide/complete", "w").write("done\n")
if not os.path.exists("trees/complete"):
    shutil.rmtree("trees", ignore_errors=True)
    headers = []
    for folder, _, names in os.walk("/usr/include"):
        for name in sorted(names):
            path = os.path.join(folder, name)
            if name.endswith(".h") and os.path.isfile(path) and not os.path.islink(path):
                headers.append(os.path.relpath(path, "/usr/include"))
    headers.sort()
    if not headers:
        raise SystemExit("/usr/include holds no headers")
    r = random.Random(2)
    copy = 0
    count = 0
    while count < 40_000:
        for relative in headers:
            if count == 40_000:
                break
            data = open(os.path.join("/usr/include", relative), "rb").read()
            for side in ("left", "right"):
                target = os.path.join("trees", side, "copy%d" % copy, relative)
                os.makedirs(os.path.dirname(target), exist_ok=True)
                if side == "right" and r.random() < 0.01:
                    data = data + b"/* changed */\n"
                open(target, "wb").write(data)
            count += 1
        copy += 1
    open("trees/complete", "w").write("done\n")
if not os.path.exists("flat/complete"):
    shutil.rmtree("flat", ignore_errors=True)
    os.makedirs("flat/left")
    os.makedirs("flat/right")
    r = random.Random(3)
    for i in range(64_000):
        data = b"line %d\n" % i
        open("flat/left/file_%05d.txt" % i, "wb").write(data)
        if r.random() < 0.01:
            data += b"changed\n"
        open("flat/right/file_%05d.txt" % i, "wb").write(data)
    open("flat/complete", "w").write("done\n")
if not os.path.exists("tiny/complete"):
    shutil.rmtree("tiny", ignore_errors=True)
    os.makedirs("tiny/left")
    os.makedirs("tiny/right")
    for i in range(300):
        for side in ("left", "right"):
            open("tiny/%s/file_%03d.txt" % (side, i), "wb").write(b"line %d\n" % i)
    open("tiny/complete", "w").write("done\n")
PY

export LC_ALL=C
# Peak resident kilobytes of one run.
peak() { /usr/bin/time -f %M -o peak.rss "$@" >/dev/null 2>&1 || true; tail -n 1 peak.rss; }
# The system calls of one run, over all its threads; "-" without strace.
calls() {
  command -v strace >/dev/null || { echo -; return; }
  strace -f -c -o calls.txt "$@" >/dev/null 2>&1 || true
  awk '$NF == "total" { print $4 }' calls.txt
}
median() {
  python3 -c 'import json,sys; print("%.4f" % json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["median"])' "$@"
}

printf '%-6s %-8s %9s %8s %9s %9s %8s\n' case tool "median s" "peak MB" "KB/entry" "net KB/e" calls >summary.txt
rsync=$(command -v rsync || true)
for case in ${CASES:-wide trees flat}; do
  left=$case/left right=$case/right
  peers=(-n "diff -rq" "diff -rq $left $right")
  [ -z "$rsync" ] || peers+=(-n "rsync -n" "$rsync -rn --delete $left/ $right/")
  earlier=()
  [ -z "$before" ] || earlier=(-n quiet-0 "$before --cli --quiet $left $right" -n brief-0 "$before --cli --brief $left $right")
  hyperfine --warmup 2 --runs "$runs" --ignore-failure --style none --export-json "$case.json" \
    -n quiet "$exe --cli --quiet $left $right" \
    -n brief "$exe --cli --brief $left $right" \
    "${peers[@]}" "${earlier[@]}" >/dev/null 2>&1
  quiet=$(median "$case.json" 0) brief=$(median "$case.json" 1) peer=$(median "$case.json" 2)
  entries=$(find "$left" -mindepth 1 | wc -l)
  tools="quiet brief diff-rq"
  [ -z "$rsync" ] || tools+=" rsync-n"
  [ -z "$before" ] || tools+=" quiet-0 brief-0"
  index=$((${#peers[@]} / 3 + 2))
  for tool in $tools; do
    case $tool in
      quiet) command=("$exe" --cli --quiet "$left" "$right") median=$quiet ;;
      brief) command=("$exe" --cli --brief "$left" "$right") median=$brief ;;
      diff-rq) command=(diff -rq "$left" "$right") median=$peer ;;
      rsync-n) command=("$rsync" -rn --delete "$left/" "$right/") median=$(median "$case.json" 3) ;;
      quiet-0) command=("$before" --cli --quiet "$left" "$right") median=$(median "$case.json" $index) ;;
      brief-0) command=("$before" --cli --brief "$left" "$right") median=$(median "$case.json" $((index + 1))) ;;
    esac
    kilobytes=$(peak "${command[@]}")
    # The same command on the tiny folders: the left and right folders are its last two arguments.
    tiny=("${command[@]}")
    tiny[-2]=${tiny[-2]/$left/tiny/left}
    tiny[-1]=${tiny[-1]/$right/tiny/right}
    fixed=$(peak "${tiny[@]}")
    printf '%-6s %-8s %9s %8s %9s %9s %8s\n' "$case" "$tool" "$median" "$((kilobytes / 1024))" \
      "$(python3 -c 'import sys; print("%.3f" % (int(sys.argv[1]) / int(sys.argv[2])))' "$kilobytes" "$entries")" \
      "$(python3 -c 'import sys; print("%.3f" % ((int(sys.argv[1]) - int(sys.argv[2])) / int(sys.argv[3])))' \
        "$kilobytes" "$fixed" "$entries")" \
      "$(calls "${command[@]}")" >>summary.txt
  done
  python3 -c 'import sys; q, b, d = map(float, sys.argv[2:]); print("%-6s over diff -rq: quiet %.2f, brief %.2f" % (sys.argv[1], q / d, b / d))' \
    "$case" "$quiet" "$brief" "$peer" >>summary.txt
done
cat summary.txt
