#!/usr/bin/env python3
"""A goniometer scan as an instrument that logs its encoders writes it.

Three incidences (theta_in 0, 10 and 20 degrees, phi_in 0), each on a grid of
polar 0 ... 29.8 every 0.2 by azimuth 0 ... 358.2 every 1.8 degrees: 90,000
points in the ray frame. With --jitter J each scattered angle misses its grid
point by up to J degrees (uniformly), and the value is the lobe's where the
sample lies. Written to standard output; the same seed gives the same file.

    python3 bench/scans/jittered-scan.py --jitter 0.01 > jittered.csv
    python3 bench/scans/jittered-scan.py > grid.csv
"""
import argparse
import math
import random


def lobe(polar, azimuth):
    """A smooth lobe 6 degrees wide, a third brighter toward azimuth 0."""
    return math.exp(-0.5 * (polar / 6.0) ** 2) * (1.0 + 0.3 * math.cos(math.radians(azimuth)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--jitter", type=float, default=0.0, help="degrees, at most")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    shake = random.Random(args.seed)
    print("theta_in,phi_in,polar,azimuth,value")
    for theta in (0, 10, 20):
        for p in range(150):
            for q in range(200):
                polar = max(0.0, 0.2 * p + shake.uniform(-args.jitter, args.jitter))
                # Kept below 360 as written: an azimuth of 360 is azimuth 0.
                azimuth = round((1.8 * q + shake.uniform(-args.jitter, args.jitter)) % 360, 4) % 360
                print(f"{theta},0,{polar:.4f},{azimuth:.4f},{lobe(polar, azimuth):.6g}")


if __name__ == "__main__":
    main()
