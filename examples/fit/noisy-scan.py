#!/usr/bin/env python3
"""Writes a noisy goniometer scan of a known ABg surface, for `korvalin fit`.

The truth is the abg model of `korvalin tables make` with a Lambertian floor:
BSDF = A / (B + |beta - beta0|^g) + floor, toward directions that leave on the
+z side (0 elsewhere). The scan holds the BSDF in the ray frame of each
incidence (polar angle G from the incident ray, azimuth alpha), as
`--frame ray --quantity bsdf` reads it, with

  * multiplicative noise: each value times exp(N(0, noise)), 5% by default;
  * a detector's additive noise (--additive SIGMA, none by default): N(0, SIGMA)
    added to each value, a reading below 0 read as 0;
  * outliers: a share of values (1% by default) times or divided by e^1.5 to e^3;
  * a blind cone: values within --blind degrees of the incident ray read 0,
    where the instrument's own detector shades the beam.

Plain Python, standard library only; the same seed gives the same file.

  python3 noisy-scan.py > scan.csv
  python3 noisy-scan.py --polar-step 0.5 --azimuth-step 2 > big.csv   # ~10^5 points
"""
import argparse
import math
import random
import sys


def ray_frame(theta, phi):
    """The incident ray k and the frame vectors a, b the library attaches to it (phi in [0, 90])."""
    t, p = math.radians(theta), math.radians(phi)
    k = (math.sin(t) * math.cos(p), math.sin(t) * math.sin(p), math.cos(t))
    g = math.hypot(k[2], k[0])
    a = (k[2] / g, 0.0, -k[0] / g)
    b = (k[1] * a[2] - k[2] * a[1], k[2] * a[0] - k[0] * a[2], k[0] * a[1] - k[1] * a[0])
    return k, a, b


def direction(frame, polar, azimuth):
    """cos G k + X a + Y b with X = -cos(alpha) sin(G), Y = sin(alpha) sin(G)."""
    k, a, b = frame
    g, al = math.radians(polar), math.radians(azimuth)
    x = -math.cos(al) * math.sin(g)
    y = math.sin(al) * math.sin(g)
    return tuple(math.cos(g) * k[i] + x * a[i] + y * b[i] for i in range(3))


def bsdf(args, k, s):
    """The true BSDF toward s for incident ray k."""
    if s[2] <= 0.0:
        return 0.0
    d2 = (s[0] - k[0]) ** 2 + (s[1] - k[1]) ** 2
    return args.A / (args.B + d2 ** (0.5 * args.g)) + args.floor


def steps(low, high, step):
    count = int(round((high - low) / step))
    return [low + (high - low) * i / count for i in range(count + 1)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--A", type=float, default=0.02)
    parser.add_argument("--B", type=float, default=4e-4)
    parser.add_argument("--g", type=float, default=1.8)
    parser.add_argument("--floor", type=float, default=0.002)
    parser.add_argument("--incidences", default="0,10,20", help="theta_in values, degrees (phi_in 0)")
    parser.add_argument("--max-polar", type=float, default=80.0)
    parser.add_argument("--polar-step", type=float, default=2.0)
    parser.add_argument("--azimuth-step", type=float, default=15.0)
    parser.add_argument("--noise", type=float, default=0.05)
    parser.add_argument("--outliers", type=float, default=0.01)
    parser.add_argument("--additive", type=float, default=0.0,
                        help="standard deviation of a detector's additive noise, in BSDF units")
    parser.add_argument("--blind", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=20)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    out = sys.stdout
    out.write("theta_in,phi_in,polar,azimuth,value\n")
    azimuths = steps(0.0, 360.0 - args.azimuth_step, args.azimuth_step)
    for theta in (float(t) for t in args.incidences.split(",")):
        frame = ray_frame(theta, 0.0)
        for polar in steps(0.0, args.max_polar, args.polar_step):
            for azimuth in azimuths:
                value = bsdf(args, frame[0], direction(frame, polar, azimuth))
                value *= math.exp(rng.gauss(0.0, args.noise))
                if args.additive > 0.0:
                    value = max(0.0, value + rng.gauss(0.0, args.additive))
                if rng.random() < args.outliers:
                    value *= math.exp(rng.choice((-1, 1)) * rng.uniform(1.5, 3.0))
                if polar < args.blind:
                    value = 0.0
                out.write(f"{theta:g},0,{polar:g},{azimuth:g},{value:.6g}\n")


if __name__ == "__main__":
    main()
