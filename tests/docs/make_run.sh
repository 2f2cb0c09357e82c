#!/bin/bash
# make run and make run-vekcell build only the program they start: with GoogleTest and
# Benchmark installed, a whole build would compile the test suite and the benchmarks
# first. The commands are read from make's dry run (make -n), which runs none of them.
#
#   make_run.sh SOURCE_DIR
set -euo pipefail
failed=0
for case in run:hazocell run-vekcell:vekcell; do
  goal=${case%%:*} program=${case#*:}
  commands=$(make -s -n -C "$1" "$goal" BUILD=build-check)
  builds=$(grep -E '^cmake --build ' <<<"$commands" || true)
  if [ -z "$builds" ]; then
    echo "make_run: make $goal runs no cmake --build:" >&2
    echo "$commands" >&2
    failed=1
  fi
  while IFS= read -r build; do
    [ -z "$build" ] && continue
    if [[ ! $build =~ --target\ $program$ ]]; then
      echo "make_run: make $goal builds more than $program: $build" >&2
      failed=1
    fi
  done <<<"$builds"
  if ! grep -qE "^\./build-check/$program( |$)" <<<"$commands"; then
    echo "make_run: make $goal does not start ./build-check/$program:" >&2
    echo "$commands" >&2
    failed=1
  fi
done
exit $failed
