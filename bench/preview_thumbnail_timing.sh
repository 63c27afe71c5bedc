#!/bin/bash
# Time and peak memory of drawing thumbnails with brindleaf-preview on inputs that are large in
# different ways: a patch with one 19 MB line, a patch of 20,000+ ordinary lines, a 19 MB text of
# one line, and a small patch for the start-up cost.
# Usage: bench/preview_thumbnail_timing.sh [BUILD_DIR] [WORK_DIR]. Needs python3 and /usr/bin/time.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
exe="$build/bin/brindleaf-preview"
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"
[ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 2; }

python3 - <<'PY'
import os
header = "--- a/notes.txt\n+++ b/notes.txt\n"
if not os.path.exists("huge-line.patch"):
    with open("huge-line.patch", "w") as f:
        f.write(header + "@@ -1,3 +1,3 @@\n keep\n-" + "x" * 19_000_000 + "\n+short\n keep\n")
if not os.path.exists("many-lines.patch"):
    with open("many-lines.patch", "w") as f:
        f.write(header + "@@ -1,30000 +1,30000 @@\n")
        f.writelines(" value_%d = compute(input, %d);  // a typical line of code\n" % (i, i) for i in range(30000))
if not os.path.exists("huge-line.txt"):
    with open("huge-line.txt", "w") as f:
        f.write("y" * 19_000_000 + "\n")
if not os.path.exists("small.patch"):
    with open("small.patch", "w") as f:
        f.write(header + "@@ -1,2 +1,2 @@\n-old\n+new\n")
PY

printf '%-18s %10s %12s\n' input seconds "peak MB"
for input in huge-line.patch many-lines.patch huge-line.txt small.patch; do
    rm -f thumb.png
    /usr/bin/time -f '%e %M' -o time.txt env QT_QPA_PLATFORM=offscreen "$exe" --thumbnail 256 "$input" thumb.png
    read -r seconds kilobytes <time.txt
    printf '%-18s %10s %12d\n' "$input" "$seconds" $((kilobytes / 1024))
done
