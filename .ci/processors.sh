#!/usr/bin/env bash
# CI: the same numbers on every processor. Cross-builds both programs for 64-bit ARM and
# runs the board, loader and arithmetic tests under qemu-aarch64; builds for x86-64 with
# the portable extended arithmetic and every plain C++ fallback forced, and runs the same
# tests. Then batch runs of both programs, random boards and the extended-path fixtures,
# must give census and dump byte for byte as the native x86-64 build in build/ does.
# Needs scripts/install-deps.sh arm, and build/ built (make test does both).
set -euo pipefail
cd "$(dirname "$0")/.."

native="${NATIVE_BUILD:-build}"
arm="${ARM_BUILD:-build-arm}"
portable="${PORTABLE_BUILD:-build-portable}"
jobs="$(nproc)"
for p in hazocell vekcell; do
  [[ -x "$native/$p" ]] || { echo "processors: $native/$p is missing: build it first (make test)" >&2; exit 1; }
done

cmake -S . -B "$arm" --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build "$arm" -j"$jobs" --target hazocell vekcell common_tests hazocell_tests vekcell_tests
cmake -S . -B "$portable" -DCMAKE_BUILD_TYPE=Release -DCELLS_PORTABLE_EXTENDED=ON -DCELLS_PLAIN_CXX=ON
cmake --build "$portable" -j"$jobs" --target hazocell vekcell common_tests hazocell_tests vekcell_tests

# The units whose numbers differ between processors if anything does. (Under qemu the
# tests of the run loop and screens are left out: they only slow it down.)
units='^(Board|FastPath|FastPathBoards|VekFastPathBoards|AnyBoard|Load|VekBoard|VekFastPath|VekAnyBoard|VekLoad|ColourIndex|PortableExtended)\.'
ctest --test-dir "$arm" --output-on-failure -j"$jobs" -R "$units"
ctest --test-dir "$portable" --output-on-failure -j"$jobs" -R "$units"

# Each case: the program, then its batch arguments.
cases=()
for p in hazocell vekcell; do
  for cyclic in on off; do
    for seed in 1 2 3; do
      for fill in 30,20 60,40 100,0 15,90; do
        cases+=("$p --cyclic $cyclic --random $fill --seed $seed --generations 1000")
      done
    done
    cases+=("$p --cyclic $cyclic --load tests/fixtures/$p/extended_mix.txt --generations 300")
  done
done
# Boards of other sizes and rules, and a large one on threads.
cases+=("hazocell --size 100x37 --rule 0.5,2,3,4.5 --live 0.4 --random 35,40 --seed 1 --generations 300")
cases+=("hazocell --size 1x40 --cyclic off --random 60,40 --seed 2 --generations 100")
cases+=("hazocell --size 257x130 --threads 4 --rule 2,3,4,5 --random 45,30 --seed 3 --generations 100")
for f in patterns/*.txt; do
  case "$(basename "$f")" in v*) p=vekcell ;; *) p=hazocell ;; esac
  cases+=("$p --load $f --generations 500")
done

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# One batch run: census to $out/census.$1, final board to $out/dump.$1.
batch() {
  local name=$1
  shift
  if ! "$@" --dump "$out/dump.$name" > "$out/census.$name" 2>/dev/null; then
    echo "processors: failed: $*" >&2
    return 1
  fi
}
differ=0
for c in "${cases[@]}"; do
  read -r program args <<< "$c"
  # shellcheck disable=SC2086  # the arguments are plain words
  batch native "$native/$program" --batch $args
  # shellcheck disable=SC2086
  batch arm qemu-aarch64 "$arm/$program" --batch $args
  # shellcheck disable=SC2086
  batch portable "$portable/$program" --batch $args
  for target in arm portable; do
    if ! cmp -s "$out/census.$target" "$out/census.native" || ! cmp -s "$out/dump.$target" "$out/dump.native"; then
      echo "processors: $target differs from x86-64: $c" >&2
      differ=$((differ + 1))
    fi
  done
done
if ((differ)); then
  echo "processors: $differ of $((2 * ${#cases[@]})) batch runs differ from the x86-64 build" >&2
  exit 1
fi
echo "processors: ${#cases[@]} batch runs each, census and dump byte for byte the same on arm64 (under qemu), x86-64 with the portable arithmetic, and x86-64"
