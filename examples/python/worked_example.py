"""From a measured scan in NumPy arrays to a sampled table set.

A goniometer scan of a diffuser (here simulated: a gaussian lobe of 15
degrees FWHM with 3% noise) is fitted, the fitted model made into a table
set, the set measured against the fitted model, and directions drawn from it
through the scattering library as the host draws them.

  python3 worked_example.py [SCATTERING_LIBRARY]
"""
import sys

import numpy as np

import korvalin
from korvalin import plot

library = sys.argv[1] if len(sys.argv) > 1 else "build/Korvalin_48207.so"

# The scan: G every degree to 45, the azimuth every 15 degrees, at three incidences.
rng = np.random.default_rng(7)
g, alpha = np.meshgrid(np.arange(0.0, 46.0), np.arange(0.0, 360.0, 15.0), indexing="ij")
theta_in = np.repeat([0.0, 10.0, 20.0], g.size)
phi_in = np.zeros_like(theta_in)
polar = np.tile(g.ravel(), 3)
azimuth = np.tile(alpha.ravel(), 3)
value = np.exp(-4 * np.log(2) * (polar / 15.0) ** 2) * np.exp(0.03 * rng.standard_normal(polar.size))

fit = korvalin.fit(theta_in, phi_in, polar, azimuth, value, frame="ray", model="gaussian",
                   fitted_model="fitted.txt")
width = fit["parameters"][0]
low, high = width["interval_95"]
print(f"fitted FWHM: {width['value']:.3f} degrees, 95% interval [{low:.3f}, {high:.3f}]")
print(f"warnings: {len(fit['warnings'])}")

made = korvalin.make("diffuser", "fitted", from_fit="fitted.txt", replace=True)
print(f"set written: {made['tables']}, record {made['record']}")

tables = korvalin.TableSet.open("diffuser")
fidelity = tables.fidelity("gaussian", fwhm=width["value"])
worst = fidelity["worst"]
print(f"fidelity over {len(fidelity['nodes'])} nodes: worst TV {worst['tv']:.4f}, "
      f"passed: {fidelity['passed']}")

directions = tables.sample(10, 30, 1_000_000, library=library, seed=1)
print(f"sampled: {len(directions)} directions, {directions.refused} refused")
ray = np.array([np.sin(np.radians(10)) * np.cos(np.radians(30)),
                np.sin(np.radians(10)) * np.sin(np.radians(30)), np.cos(np.radians(10))])
median_g = np.median(np.degrees(np.arccos(np.clip(directions @ ray, -1, 1))))
print(f"median G of the sampled directions: {median_g:.2f} degrees (FWHM / 2 for a gaussian)")

plot.expected(tables, 10, 30, directions).savefig("expected.png")
plot.fidelity(fidelity, "tv").savefig("fidelity.png")
print("figures: expected.png, fidelity.png")
