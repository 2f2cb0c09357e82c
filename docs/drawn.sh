#!/bin/bash
# Draws docs/drawn.png by hand, as a user would: hazocell's window on a virtual X display,
# an empty board held, and strokes of the mouse (xdotool) with the brush keys between:
# the 15 steps of the ramp with [, a glider with 1, an outline with 5, a zigzag with 1.
# Needs Xvfb, xdotool and ImageMagick; run from the repository after the build.
set -e
bin=${1:-build/hazocell}
work=$(mktemp -d)
exec 4< <(Xvfb -displayfd 1 -screen 0 1600x900x24 -nolisten tcp 2>/dev/null & echo "$!"; wait)
read -r xvfb <&4
read -r number <&4
export DISPLAY=:$number
mkfifo "$work/keys"
"$bin" --record "$work/drawn.gif" < "$work/keys" > /dev/null &
program=$!
exec 3> "$work/keys"
key() { printf '%s' "$1" >&3; sleep 0.2; }
key 2; key $'0\n0\n'  # an empty board
for _ in $(seq 50); do xdotool search --name '^Hazo Game of Life' > /dev/null 2>&1 && break; sleep 0.2; done
sleep 0.5
key ' '
window=$(xdotool search --name '^Hazo Game of Life' | head -n 1)
at() { echo "$(($1 * 20 + 10)) $(($2 * 20 + 10))"; }  # cell (x, y) in the 1280 x 700 window
stroke() {  # the left button from cell to cell: x0 y0 x1 y1 ...
  xdotool mousemove --window "$window" $(at "$1" "$2") mousedown 1
  shift 2
  while [ $# -ge 2 ]; do xdotool mousemove --window "$window" $(at "$1" "$2"); sleep 0.05; shift 2; done
  xdotool mouseup 1
  sleep 0.1
}
for y in $(seq 2 16); do stroke 2 "$y" 20 "$y"; key '['; done
key 1
for cell in "31 4" "32 5" "30 6" "31 6" "32 6"; do stroke $cell $cell; done
key 5
stroke 26 20 60 20 60 29 26 29 26 21
key 1
stroke 30 24 36 27 42 24 48 27 54 24
sleep 0.5
key $'\e'
key 0
exec 3>&-
wait "$program"
kill "$xvfb"
convert "$work/drawn.gif" -coalesce "$work/frame-%04d.png"
cp "$(ls "$work"/frame-*.png | tail -n 1)" docs/drawn.png
rm -r "$work"
