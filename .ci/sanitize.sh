#!/usr/bin/env bash
# CI: builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the
# whole test suite; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${SANITIZE_BUILD:-build-asan}"  # another directory for a local run
cmake -S . -B "$build" -DCELLS_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# print_suppressions=0: the list of suppressions used would end up in the standard error
# that the tests compare.
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -E '^RealWindow\.'
# The real-window tests load Mesa's software GL driver through SDL, which unloads it at
# exit: blocks it still holds then have stacks in unmapped code that no suppression can
# name. Address and UB checks stay on for them; only the exit-time leak check is off.
ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --test-dir "$build" --output-on-failure -R '^RealWindow\.'
