#!/usr/bin/env bash
# Installs, from Debian's or Ubuntu's archive, the packages that each named purpose needs,
# and only those not installed yet: nothing is fetched, and apt-get update is not run, when
# everything is there. Root runs apt-get itself, anyone else through sudo; never a prompt.
#
#   scripts/install-deps.sh run        build the programs and start them
#   scripts/install-deps.sh python     also build and install the Python module cells
#   scripts/install-deps.sh test       also build and run every test, none skipped
#   scripts/install-deps.sh fuzz       also the clang fuzz targets
#   scripts/install-deps.sh web        the web page: emscripten, Node and npm, and Chromium
#                                      for its tests
#   scripts/install-deps.sh arm        the cross build for 64-bit ARM and qemu to run it
#                                      (with test, fuzz and web: all CI needs)
set -euo pipefail

# The packages of each purpose. A new purpose is one more case; a package one more word.
packages() {
  case "$1" in
    # cairo and a font draw the census charts of --plot.
    run) echo g++ cmake make pkg-config libsdl2-dev libgif-dev libcairo2-dev fonts-dejavu-core ;;
    # The module cells: pybind11 and numpy, pip, venv and setuptools to install it, and
    # what the README's example of it takes (pandas, matplotlib, Dask's distributed).
    python) packages run
            echo python3-dev pybind11-dev python3-pybind11 python3-numpy python3-setuptools \
                 python3-pip python3-venv python3-pandas python3-matplotlib python3-distributed ;;
    # GoogleTest and Benchmark for the suite and bench/; X (xvfb, xauth, x11-utils) and
    # imagemagick for the real-window screenshots, xdotool for its mouse and to kill its X
    # connection; tmux, python3 and procps for the terminal and signal tests; the module's
    # and pytest for its tests.
    test) packages run
          packages python
          echo libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils imagemagick \
               xdotool tmux python3 procps python3-pytest ;;
    fuzz) packages run
          echo clang-14 libclang-rt-14-dev llvm-14 ;;
    # A Node that came with its own npm (not Debian's) conflicts with Debian's npm.
    web) echo emscripten nodejs chromium
         command -v npm >/dev/null || echo npm ;;
    # Debian's cross compiler and user-mode qemu, and the arm64 builds of giflib and
    # GoogleTest (the window is left out: no SDL2 for arm64).
    arm) echo cmake make g++-aarch64-linux-gnu qemu-user libgif-dev:arm64 libgtest-dev:arm64 \
              libgmock-dev:arm64 ;;
    *) echo "install-deps: unknown purpose \"$1\" (run, python, test, fuzz, web or arm)" >&2
       return 2 ;;
  esac
}

if (($# == 0)); then
  echo "usage: scripts/install-deps.sh run|python|test|fuzz|web|arm ..." >&2
  exit 2
fi

wanted=()
for purpose in "$@"; do
  list=$(packages "$purpose") || exit 2
  # shellcheck disable=SC2206  # the lists are plain words
  wanted+=($list)
done

missing=()
for p in "${wanted[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  if [[ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" != ii* ]]; then
    missing+=("$p")
  fi
done
((${#missing[@]} == 0)) && exit 0

as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing ${missing[*]}; not root and no sudo: run this again as root" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
# Packages of another processor (name:arm64) need that architecture added first.
for p in "${missing[@]}"; do
  arch=${p#*:}
  [[ "$arch" == "$p" ]] && continue
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    "${as_root[@]}" dpkg --add-architecture "$arch"
  fi
done
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
