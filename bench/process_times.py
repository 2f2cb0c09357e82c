#!/usr/bin/env python3
"""Whole-process timings of the built programs: start-up, batch runs and recordings.

Usage: bench/process_times.py [--rounds N] BUILD [BUILD ...]

Each BUILD is a build folder holding hazocell and vekcell (the tree before a change and
after it, say). The runs take turns, BUILD by BUILD, round after round, so that the load
of a shared machine falls on all of them alike; each figure is the median of its rounds.
A C program that prints one line stands beside them as the floor of a start-up, and the
size of each recording is printed too.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

RUNS = [
    ("start-up, --generations 0", "hazocell", ["--batch", "--generations", "0", "--random", "30,20", "--seed", "1"]),
    ("1000 generations", "hazocell", ["--batch", "--generations", "1000", "--random", "30,20", "--seed", "1"]),
    ("100000 generations", "hazocell", ["--batch", "--generations", "100000", "--random", "30,20", "--seed", "1"]),
    ("100000 generations", "vekcell", ["--batch", "--generations", "100000", "--random", "30,20", "--seed", "1"]),
    ("record the README's board, 12 generations", "hazocell",
     ["--batch", "--generations", "12", "--random", "35,40", "--seed", "3", "--record", "{gif}"]),
    ("record 1000 frames of the README's board", "hazocell",
     ["--batch", "--generations", "999", "--random", "35,40", "--seed", "3", "--record", "{gif}"]),
]


def plain_program(folder):
    source = os.path.join(folder, "plain.c")
    binary = os.path.join(folder, "plain")
    with open(source, "w") as f:
        f.write('#include <stdio.h>\nint main(void) { puts("generation,s1,s2,s3,s4"); return 0; }\n')
    subprocess.run(["cc", "-O2", "-o", binary, source], check=True)
    return binary


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        plain = plain_program(folder)
        times = {}
        sizes = {}
        for _ in range(args.rounds):
            times.setdefault(("C program", "plain"), []).append(timed([plain]))
            for build in args.builds:
                for what, program, options in RUNS:
                    gif = os.path.join(folder, "run.gif")
                    command = [os.path.join(build, program)] + [o.replace("{gif}", gif) for o in options]
                    times.setdefault((what + ", " + program, build), []).append(timed(command))
                    if "{gif}" in options:
                        sizes[(what + ", " + program, build)] = os.path.getsize(gif)
        for (what, build), values in times.items():
            size = sizes.get((what, build))
            extra = f", {size / 1000:.0f} kB" if size is not None else ""
            print(f"{what:55s} {build:30s} {statistics.median(values) * 1000:9.2f} ms{extra}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
