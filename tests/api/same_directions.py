#!/usr/bin/env python3
"""Holds two runs' sampled directions ("x y z" lines) to each other: the same
rays, up to the last bits where two platforms' math libraries round differently.

  same_directions.py LINUX_FILE WINDOWS_FILE
"""
import sys

# Directions are unit vectors: a difference beyond this is not rounding.
TOLERANCE = 1e-12


def directions(path):
    with open(path) as file:
        return [[float(word) for word in line.split()] for line in file if line.strip()]


def main():
    linux, windows = directions(sys.argv[1]), directions(sys.argv[2])
    if len(linux) != len(windows) or not linux:
        print(f"{len(linux)} directions from Linux, {len(windows)} from Windows")
        return 1
    worst = max(abs(a - b) for l, w in zip(linux, windows) for a, b in zip(l, w))
    print(f"{len(linux)} directions, largest difference {worst:.3g}")
    return 0 if worst <= TOLERANCE else 1


if __name__ == "__main__":
    sys.exit(main())
