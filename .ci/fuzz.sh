#!/usr/bin/env bash
# CI: builds the libFuzzer targets with clang-14, AddressSanitizer and UBSan, and runs each
# for a bounded time on a copy of its seed corpus. Any finding fails the run; the input
# that caused it is kept in build-fuzz/findings/<target>/ to become a test fixture.
# FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
build="${FUZZ_BUILD:-build-fuzz}"  # another directory for a local run
targets=(hazocell_load vekcell_load life_formats key_decoder options)

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCELLS_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target fuzz_targets -j"$(nproc)"

failed=()
for t in "${targets[@]}"; do
  work="$build/corpus/$t"
  findings="$build/findings/$t"
  rm -rf "$work" "$findings"
  mkdir -p "$work" "$findings"
  cp fuzz/corpus/"$t"/* "$work"/
  # The readers take up to 20000 bytes of data: inputs may be a little longer than that.
  max_len=4096
  case "$t" in *_load) max_len=24000 ;; esac
  echo "fuzz: $t for ${seconds} s"
  # -close_fd_mask=2 keeps the readers' messages out of the log; libFuzzer and the
  # sanitizers still report on their own copy of standard error.
  if ! "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
      -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$findings/" "$work" \
      > "$build/findings/$t.log" 2>&1; then
    tail -n 60 "$build/findings/$t.log" >&2
    failed+=("$t")
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/findings/$t.log" || true
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: ${failed[*]}: found a fault; the inputs are in $build/findings/ (make each a test fixture)" >&2
  exit 1
fi
echo "fuzz: no findings in ${#targets[@]} targets"
