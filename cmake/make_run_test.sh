#!/bin/bash
# `make run` builds what it runs: the executable, the windows it loads and the previewer, and
# none of the tests, benchmarks or fuzzers, so that a fresh clone starts soon.
# Usage: make_run_test.sh SOURCE_DIR BINARY_DIR NINJA
set -euo pipefail
source_dir=$1 binary_dir=$2 ninja=$3

# The build commands of `make run`, printed and not run (the recipes call no recursive make).
mapfile -t builds < <(make -s -n -C "$source_dir" run BUILD="$binary_dir" JOBS=1 ARGS=--help |
  grep -E '^cmake --build ')
if [ ${#builds[@]} -eq 0 ]; then
  echo "make run issues no cmake --build"
  exit 1
fi

targets=()
for line in "${builds[@]}"; do
  read -ra words <<<"$line"
  named=()
  for ((i = 0; i < ${#words[@]}; i++)); do
    if [ "${words[i]}" = --target ] || [ "${words[i]}" = -t ]; then
      for ((i = i + 1; i < ${#words[@]}; i++)); do
        case "${words[i]}" in -*) break ;; esac
        named+=("${words[i]}")
      done
    fi
  done
  # No --target means the default target.
  [ ${#named[@]} -eq 0 ] && named=(all)
  targets+=("${named[@]}")
done
echo "make run builds: ${targets[*]}"

run_commands=$("$ninja" -C "$binary_dir" -t commands "${targets[@]}")
all_count=$("$ninja" -C "$binary_dir" -t commands all | wc -l)
run_count=$(wc -l <<<"$run_commands")
echo "$run_count of $all_count build commands"

status=0
extra=$(grep -oE -- '-o bin/[^ ]*_(tests|bench|fuzz)( |$)' <<<"$run_commands" | sort -u || true)
if [ -n "$extra" ]; then
  echo "make run links programs it does not run:"
  echo "$extra"
  status=1
fi
for needed in bin/Brindleaf bin/libBrindleafApp.so bin/libBrindleafPreview.so bin/brindleaf-preview; do
  if ! grep -qE -- "-o $needed( |$)" <<<"$run_commands"; then
    echo "make run does not build $needed"
    status=1
  fi
done
# The command it runs, bin/brindleaf, is a link to the executable.
if ! grep -qE -- "-E create_symlink Brindleaf [^ ]*/bin/brindleaf( |$)" <<<"$run_commands"; then
  echo "make run does not make bin/brindleaf"
  status=1
fi
sources=$(grep -oE -- "[^ ]*_test\.cpp|$source_dir/(bench|fuzz)/[^ ]*" <<<"$run_commands" | sort -u || true)
if [ -n "$sources" ]; then
  echo "make run compiles sources of tests, benchmarks or fuzzers:"
  echo "$sources" | head -n 20
  status=1
fi
exit $status
