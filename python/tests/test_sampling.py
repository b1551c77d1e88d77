"""Directions drawn through the scattering library: their layout, their
independence of the threads, their distribution, and calls from Python threads."""
from __future__ import annotations

import threading

import numpy as np
import pytest


def incident(theta: float, phi: float) -> np.ndarray:
    t, p = np.radians(theta), np.radians(phi)
    return np.array([np.sin(t) * np.cos(p), np.sin(t) * np.sin(p), np.cos(t)])


def test_directions_layout_and_threads(elliptical, scatter_library):
    one = elliptical.sample(10, 30, 20000, library=scatter_library, seed=5, threads=1)
    four = elliptical.sample(10, 30, 20000, library=scatter_library, seed=5, threads=4)
    assert one.shape == (20000, 3) and one.dtype == np.float64 and one.flags.c_contiguous
    assert one.refused == 0 and one.calls == 20000
    assert np.array_equal(one, four)
    np.testing.assert_allclose(np.linalg.norm(one, axis=1), 1.0, atol=1e-12)
    other = elliptical.sample(10, 30, 20000, library=scatter_library, seed=6, threads=4)
    assert not np.array_equal(one, other)


def test_directions_follow_the_expected_distribution(elliptical, scatter_library):
    """G and the azimuth about the ray, binned, lie within sampling of the exact distribution."""
    n = 200000
    d = elliptical.sample(12.5, 40, n, library=scatter_library)
    expected = elliptical.expected(12.5, 40)
    assert expected.refused == 0.0
    assert expected.polar.sum() == pytest.approx(1.0, abs=1e-9)
    ray = incident(12.5, 40)
    g = np.degrees(np.arccos(np.clip(d @ ray, -1, 1)))
    counted, _ = np.histogram(g, bins=expected.polar_edges)
    tv = 0.5 * np.abs(counted / n - expected.polar).sum()
    assert tv < 0.03  # sampling alone: about 0.01 at this many rays
    # cos^2 of the azimuth about the ray, which the mirror signs of the
    # ray's frame leave alone: the frame's first axis is (n, 0, -l) / g.
    g_norm = np.hypot(ray[2], ray[0])
    first_axis = np.array([ray[2] / g_norm, 0.0, -ray[0] / g_norm])
    sin_g = np.sqrt(np.clip(1 - (d @ ray) ** 2, 0, 1))
    off_ray = sin_g > 1e-9
    cos2 = ((d[off_ray] @ first_axis) / sin_g[off_ray]) ** 2
    centres = np.radians(expected.azimuth_edges[:-1] + 0.5)
    wanted = (expected.azimuth * np.cos(centres) ** 2).sum() / expected.azimuth.sum()
    assert abs(wanted - 0.5) > 0.1  # the 20 by 5 lobe is elongated about the ray
    assert cos2.mean() == pytest.approx(wanted, abs=0.005)


@pytest.mark.parametrize("theta, library_fixture, refused", [
    (30.0, "scatter_library", 1.0),     # beyond the grid: every call refused
    (22.5, "scatter_library", None),    # partly beyond: a share refused
    (10.0, "refusing_library", 1.0),    # a library that refuses every call
])
def test_refused_calls_are_left_out(elliptical, request, theta, library_fixture, refused):
    library = request.getfixturevalue(library_fixture)
    d = elliptical.sample(theta, 0, 5000, library=library)
    assert d.shape == (5000 - d.refused, 3)
    share = d.refused / 5000
    if refused is not None:
        assert share == refused
    else:
        assert share == pytest.approx(elliptical.expected(theta, 0).refused, abs=0.03)
        assert 0 < share < 1


def test_no_calls(elliptical, scatter_library):
    d = elliptical.sample(0, 0, 0, library=scatter_library)
    assert d.shape == (0, 3) and d.refused == 0


def test_concurrent_calls_from_python_threads(elliptical, scatter_library):
    serial = [elliptical.sample(5 * k, 15 * k, 20000, library=scatter_library, seed=k, threads=2)
              for k in range(4)]
    results: dict[int, np.ndarray] = {}

    def draw(k: int) -> None:
        results[k] = elliptical.sample(5 * k, 15 * k, 20000, library=scatter_library, seed=k,
                                       threads=2)

    workers = [threading.Thread(target=draw, args=(k,)) for k in range(4)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    for k in range(4):
        assert np.array_equal(results[k], serial[k])


def test_long_calls_release_the_gil(elliptical, scatter_library):
    """While one thread waits on a long call, Python code runs on another."""
    started = threading.Event()

    def draw() -> None:
        started.set()
        elliptical.sample(10, 30, 3_000_000, library=scatter_library, threads=1)

    worker = threading.Thread(target=draw)
    worker.start()
    started.wait()
    spins = 0
    while worker.is_alive():
        spins += 1
    worker.join()
    # Holding the GIL for the call would leave this loop a few turns at most.
    assert spins > 100000


def test_close_waits_for_running_calls(elliptical_folder, scatter_library):
    import korvalin
    tables = korvalin.TableSet.open(elliptical_folder)
    result = {}
    started = threading.Event()

    def draw() -> None:
        started.set()
        result["d"] = tables.sample(10, 30, 1_000_000, library=scatter_library, threads=1)

    worker = threading.Thread(target=draw)
    worker.start()
    started.wait()
    tables.close()
    worker.join()
    assert result["d"].shape == (1_000_000, 3)


def test_trace_against_a_target(elliptical, scatter_library):
    report = elliptical.trace([(0, 0), (10, 30)], library=scatter_library, rays=50000,
                              against="--model elliptical --fwhm-a 20 --fwhm-b 5")
    assert [i["theta_deg"] for i in report["incidences"]] == [0, 10]
    assert report["passed"] is True and "target" in report
