#!/usr/bin/env python3
"""The reference for `korvalin fit`'s speed: SciPy's least_squares on the same
points, the same model and the same loss.

Reads a ray-frame BSDF scan as `korvalin fit --csv SCAN --quantity bsdf` does,
conditions it as `--exclude-cone DEG` (and the default --max-polar 85) does,
culls the points a log-space abg fit cannot use (value 0, direction beyond the
surface plane), and fits the abg model with a Lambertian floor,
BSDF = A / (B + |beta - beta0|^g) + floor, in log space: residual
ln BSDF_model - ln BSDF_data, parameters ln A, ln B, ln g, ln floor, the
analytic Jacobian, loss soft_l1 at the given scale (`korvalin fit` prints its
own as "loss scale"). Prints the points, the fit, and the times of reading
and of least_squares.

  scipy-fit.py SCAN --exclude-cone 1.5 --f-scale 0.0758
"""
import argparse
import math
import time

import numpy as np
from scipy.optimize import least_squares

MAX_POLAR = 85.0  # degrees from the surface normal, as `korvalin fit` culls by default
START = (0.05, 0.002, 1.5, 0.005)  # A, B, g, floor: a start a factor 2.5 to 5 off the generator's


def ray_frames(theta, phi):
    """The incident ray k and the ray frame's a and b for each point (the library's frame)."""
    t, p = np.radians(theta), np.radians(phi)
    k = np.stack([np.sin(t) * np.cos(p), np.sin(t) * np.sin(p), np.cos(t)])
    g = np.hypot(k[2], k[0])
    a = np.stack([k[2] / g, np.zeros_like(g), -k[0] / g])
    b = np.stack([k[1] * a[2] - k[2] * a[1], k[2] * a[0] - k[0] * a[2], k[0] * a[1] - k[1] * a[0]])
    return k, a, b


def conditioned_points(path, exclude_cone):
    """|beta - beta0|^2 and the data's BSDF at the points the fit uses."""
    theta, phi, polar, azimuth, value = np.loadtxt(path, delimiter=",", skiprows=1, unpack=True)
    k, a, b = ray_frames(theta, phi)
    g, al = np.radians(polar), np.radians(azimuth)
    s = np.cos(g) * k - np.cos(al) * np.sin(g) * a + np.sin(al) * np.sin(g) * b
    keep = np.degrees(np.arccos(np.clip(s[2], -1.0, 1.0))) <= MAX_POLAR
    cone = np.degrees(np.arccos(np.clip((s * k).sum(axis=0), -1.0, 1.0)))  # from the beam, as fit
    keep &= cone >= exclude_cone
    keep &= (value > 0.0) & (s[2] > 0.0)
    beta2 = (s[0] - k[0]) ** 2 + (s[1] - k[1]) ** 2
    return beta2[keep], value[keep]


def residuals(u, beta2, log_data):
    a, b, g, f = np.exp(u)
    d = beta2 ** (0.5 * g)
    return np.log(a / (b + d) + f) - log_data


def jacobian(u, beta2, log_data):
    a, b, g, f = np.exp(u)
    d = beta2 ** (0.5 * g)
    core = a / (b + d)
    share = core / (core + f)
    log_d = np.where(beta2 > 0.0, 0.5 * g * np.log(np.where(beta2 > 0.0, beta2, 1.0)), 0.0)
    return np.stack([share, -share * b / (b + d), -share * d * log_d / (b + d), f / (core + f)],
                    axis=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("scan")
    parser.add_argument("--exclude-cone", type=float, default=0.0)
    parser.add_argument("--f-scale", type=float, required=True)
    args = parser.parse_args()
    started = time.perf_counter()
    beta2, value = conditioned_points(args.scan, args.exclude_cone)
    read = time.perf_counter() - started
    log_data = np.log(value)
    started = time.perf_counter()
    fit = least_squares(residuals, np.log(START), jac=jacobian, loss="soft_l1",
                        f_scale=args.f_scale, args=(beta2, log_data))
    solved = time.perf_counter() - started
    print(f"points: {beta2.size}")
    print("fit: " + ", ".join(f"{name} {value:.6g}" for name, value in
                              zip(("A", "B", "g", "floor"), np.exp(fit.x))))
    print(f"evaluations: {fit.nfev} of the residuals, {fit.njev} of the Jacobian; status {fit.status}")
    print(f"seconds: reading and conditioning {read:.2f}, least_squares {solved:.2f}")


if __name__ == "__main__":
    main()
