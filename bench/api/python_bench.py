#!/usr/bin/env python3
"""The Python package's costs beside the command's own:

  * 10^7 directions drawn from Python (TableSet.sample) against the seconds
    `korvalin trace` reports for the same calls on the same threads;
  * opening a set from Python (TableSet.open);
  * a fit of 10^5 samples from NumPy arrays (korvalin.fit); api_benchmark
    times the same fit through the C API and from a CSV file's text.

  python3 bench/api/python_bench.py [--build build] [--threads 8] [--rays 10000000]

Run with build/python on PYTHONPATH (or the package installed).
"""
import argparse
import json
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np

import korvalin


def seconds_of(call, repeat):
    """The median wall-clock seconds of REPEAT calls."""
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def trace_seconds(build, folder, threads, rays):
    """The seconds `korvalin trace` reports for its calls at incidence 10, 30."""
    command = [str(build / "tools/korvalin/korvalin"), "trace", "--lib",
               str(build / "Korvalin_48207.so"), "--tables", str(folder), "--incidence", "10,30",
               "--rays", str(rays), "--check-rays", "0", "--threads", str(threads), "--json"]
    report = json.loads(subprocess.run(command, capture_output=True, text=True).stdout)
    return report["incidences"][0]["speed"]["seconds"]


def gaussian_scan(rng):
    """10^5 samples: three incidences of 161 polar rows by 207 azimuths, 5% noise."""
    g, alpha = np.meshgrid(np.arange(161) * 0.5, np.arange(207) * 360.0 / 207, indexing="ij")
    columns = [np.repeat([0.0, 10.0, 20.0], g.size), np.zeros(3 * g.size),
               np.tile(g.ravel(), 3), np.tile(alpha.ravel(), 3)]
    value = np.exp(-4 * np.log(2) * (columns[2] / 20.0) ** 2 + 0.05 * rng.standard_normal(3 * g.size))
    return columns + [value]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", type=Path, default=Path("build"))
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--rays", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    options = parser.parse_args()
    build = options.build.resolve()
    library = str(build / "Korvalin_48207.so")
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch) / "set"
        korvalin.make(folder, "elliptical", fwhm_a=20, fwhm_b=5)

        opened = seconds_of(lambda: korvalin.TableSet.open(folder).close(), 50)
        print(f"open a set from Python: {1000 * opened:.2f} ms (median of 50)")

        tables = korvalin.TableSet.open(folder)
        tables.sample(10, 30, 1000, library=library, threads=options.threads)  # warm
        drawn = seconds_of(lambda: tables.sample(10, 30, options.rays, library=library,
                                                 threads=options.threads), options.repeat)
        traced = statistics.median(trace_seconds(build, folder, options.threads, options.rays)
                                   for _ in range(options.repeat))
        print(f"{options.rays} directions on {options.threads} threads: Python {drawn:.3f} s, "
              f"korvalin trace {traced:.3f} s, ratio {drawn / traced:.2f}")

        columns = gaussian_scan(np.random.default_rng(1))
        fitted = seconds_of(lambda: korvalin.fit(*columns, frame="ray"), options.repeat)
        print(f"fit of {columns[0].size} samples from NumPy arrays: {1000 * fitted:.0f} ms")


if __name__ == "__main__":
    main()
