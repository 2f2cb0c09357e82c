#!/usr/bin/env python3
"""The Python module's costs: run(n) against the batch program's step, and what a Python
loop of step() calls adds to each step.

Usage: PYTHONPATH=build/python bench/python_bench.py [--rounds N] [BUILD]

For each board (the random boards of the README, of both programs), in turns, round after
round, the median of the rounds:
- batch: (time of `--generations N` - time of `--generations 0`) / N, the step of the
  program with its start-up taken off (its census rows go to /dev/null);
- run(n): the module's run(N) from the same board, per step;
- step() loop: a Python loop of N calls of step() from the same board, per step, and what
  it adds to run(n)'s step; step(0) loop: the cost of a call that steps nothing.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

import cells

BOARDS = [
    ("hazocell", cells.Hazo, "35,40", 3),
    ("hazocell", cells.Hazo, "30,20", 1),
    ("vekcell", cells.Vek, "30,20", 1),
]


def batch_seconds(binary, generations, random, seed):
    args = [binary, "--batch", "--generations", str(generations), "--random", random, "--seed", str(seed)]
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(args, stdout=null, check=True)
        return time.perf_counter() - start


def board(kind, random, seed):
    b = kind()
    pct, pct1 = map(int, random.split(","))
    b.fill_random(pct, pct1, seed=seed)
    return b


def run_seconds(kind, random, seed, n):
    b = board(kind, random, seed)
    start = time.perf_counter()
    b.run(n)
    return time.perf_counter() - start


def loop_seconds(kind, random, seed, n, per_call):
    b = board(kind, random, seed)
    step = b.step
    start = time.perf_counter()
    for _ in range(n):
        step(per_call)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--generations", type=int, default=100000)
    options = parser.parse_args()
    n = options.generations
    print(f"{'board':<24} {'batch':>9} {'run(n)':>9} {'ratio':>6} {'step()':>9} {'added':>8} {'step(0)':>8}")
    for name, kind, random, seed in BOARDS:
        binary = os.path.join(options.build, name)
        figures = {k: [] for k in ("batch", "run", "loop", "empty")}
        for _ in range(options.rounds):
            figures["batch"].append((batch_seconds(binary, n, random, seed) - batch_seconds(binary, 0, random, seed)) / n)
            figures["run"].append(run_seconds(kind, random, seed, n) / n)
            figures["loop"].append(loop_seconds(kind, random, seed, n, 1) / n)
            figures["empty"].append(loop_seconds(kind, random, seed, n, 0) / n)
        us = {k: statistics.median(v) * 1e6 for k, v in figures.items()}
        print(f"{name + ' ' + random + ' seed ' + str(seed):<24} {us['batch']:8.3f}u {us['run']:8.3f}u "
              f"{us['run'] / us['batch']:6.3f} {us['loop']:8.3f}u {us['loop'] - us['run']:7.3f}u {us['empty']:7.3f}u")
    return 0


if __name__ == "__main__":
    sys.exit(main())
