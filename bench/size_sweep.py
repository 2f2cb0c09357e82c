#!/usr/bin/env python3
"""The step at sizes from 64 x 32 to 4096 x 4096, ours beside a numpy peer, in one run.

Ours: BM_HazoSize of the benchmark binary (one thread and eight, the default rule, a
random board 35,40 after 30 generations). The peer: the same rule written with numpy,
its sums in double from the separable column sums (exact on the fixed-point boards a run
settles into, as ours are), on the same kind of board. Prints nanoseconds a cell and the
ratios. Needs Debian's python3-numpy:

    /usr/bin/python3 bench/size_sweep.py build/bench/cells_bench
"""

import json
import subprocess
import sys
import time

import numpy as np

SIZES = [(64, 32), (256, 128), (1024, 512), (2048, 2048), (4096, 4096)]


def peer_step(m):
    """One step of the default rule on a wrapping board m[x][y] of float32."""
    d = m.astype(np.float64)
    pair = np.roll(d, 1, axis=1) + np.roll(d, -1, axis=1)
    triple = pair + d
    s = (np.roll(triple, 1, axis=0) + np.roll(triple, -1, axis=0) + pair).astype(np.float32)
    live = m >= 0.5
    born = np.where((s > 2) & (s <= 3), s - 2, np.where((s > 3) & (s < 4), 4 - s, m))
    kept = np.where((s <= 1) | (s >= 4), 0, np.where(s < 2, s - 1, np.where(s <= 3, 1, 4 - s)))
    return np.where(live, kept, born).astype(np.float32)


def peer_board(w, h, rng):
    """35 % of the cells get a degree, 40 % of those 1, the rest k / 100."""
    has = rng.random((w, h)) < 0.35
    one = rng.random((w, h)) < 0.40
    frac = (rng.integers(0, 101, (w, h)) * 0.01).astype(np.float32)
    return np.where(has, np.where(one, np.float32(1), frac), np.float32(0)).astype(np.float32)


def peer_ns_per_cell(w, h):
    rng = np.random.default_rng(7)
    m = peer_board(w, h, rng)
    for _ in range(30):
        m = peer_step(m)
    steps = max(3, int(2e7 // (w * h)))
    start = time.perf_counter()
    for _ in range(steps):
        m = peer_step(m)
    return (time.perf_counter() - start) / steps / (w * h) * 1e9


def ours(bench):
    out = subprocess.run([bench, "--benchmark_filter=BM_HazoSize/.*rule:0", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    figures = {}
    for b in json.loads(out)["benchmarks"]:
        args = dict(part.split(":") for part in b["name"].split("/")[1:])
        key = (int(args["w"]), int(args["h"]), int(args["threads"]))
        figures[key] = 1e9 / b["items_per_second"]
    return figures


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    figures = ours(sys.argv[1])
    print(f"{'size':>11} {'ours 1 thread':>14} {'ours 8':>8} {'numpy':>8} {'numpy / ours':>13}  (ns a cell)")
    for w, h in SIZES:
        one = figures.get((w, h, 1))
        eight = figures.get((w, h, 8))
        peer = peer_ns_per_cell(w, h)
        cell = lambda v: f"{v:8.2f}" if v else "       -"
        print(f"{w:>5} x {h:<5} {cell(one):>14} {cell(eight)} {peer:8.2f} {peer / one if one else 0:13.1f}")


if __name__ == "__main__":
    main()
