"""The package's documents are the commands' own: the same keys, and the same
figures wherever the figures do not depend on the clock."""
from __future__ import annotations

import json
import os
import subprocess

import numpy as np
import pytest

import korvalin


@pytest.fixture(scope="session")
def tool() -> str:
    path = os.environ.get("KORVALIN_TOOL")
    if not path:
        pytest.fail("KORVALIN_TOOL must name the korvalin tool (scripts/test.sh python sets it)")
    return path


def command_json(tool: str, *arguments: str) -> dict:
    finished = subprocess.run([tool, *arguments, "--json"], capture_output=True, text=True)
    assert finished.stdout, finished.stderr
    return json.loads(finished.stdout)


def same_keys(a, b, where="document"):
    """Asserts that two documents have the same keys at every level."""
    assert type(a) is type(b), where
    if isinstance(a, dict):
        assert list(a) == list(b), where
        for key in a:
            same_keys(a[key], b[key], f"{where}.{key}")
    elif isinstance(a, list) and a and isinstance(a[0], (dict, list)):
        assert len(a) == len(b), where
        for i, (x, y) in enumerate(zip(a, b)):
            same_keys(x, y, f"{where}[{i}]")


def assert_close(a, b, where):
    """Equal documents, numbers within rounding of each other."""
    if isinstance(a, dict):
        assert list(a) == list(b), where
        for key in a:
            assert_close(a[key], b[key], f"{where}.{key}")
    elif isinstance(a, list):
        assert len(a) == len(b), where
        for i, (x, y) in enumerate(zip(a, b)):
            assert_close(x, y, f"{where}[{i}]")
    elif isinstance(a, float):
        assert a == pytest.approx(b, rel=1e-12), where
    else:
        assert a == b, where


def test_fidelity(elliptical, elliptical_folder, tool):
    ours = elliptical.fidelity("elliptical", fwhm_a=20, fwhm_b=5)
    theirs = command_json(tool, "tables", "fidelity", str(elliptical_folder), "--model",
                          "elliptical", "--fwhm-a", "20", "--fwhm-b", "5")
    assert ours == theirs


def test_make(tmp_path, tool):
    ours = korvalin.make(tmp_path / "ours", "gaussian", fwhm=12)
    theirs = command_json(tool, "tables", "make", "--model", "gaussian", "--fwhm", "12",
                          "--tables", str(tmp_path / "theirs"))
    assert {k: v for k, v in ours.items() if k not in ("notes", "warnings")}.keys() == theirs.keys()
    assert ours["model"] == theirs["model"] and ours["fidelity"] is None
    for name in ("ours", "theirs"):
        (tmp_path / name / "QVX" / "Korvalin_48207-record.txt").unlink()
    for ours_file in (tmp_path / "ours" / "QVX").iterdir():
        assert ours_file.read_bytes() == (tmp_path / "theirs" / "QVX" / ours_file.name).read_bytes()


def test_trace(elliptical, elliptical_folder, scatter_library, tool):
    ours = elliptical.trace([(10, 30)], library=scatter_library, rays=20000, threads=2)
    theirs = command_json(tool, "trace", "--lib", scatter_library, "--tables",
                          str(elliptical_folder), "--incidence", "10,30", "--rays", "20000",
                          "--threads", "2")
    same_keys(ours, theirs)
    # The same rays: the figures agree up to the order the threads' tallies are summed in.
    for key in ("goodness_of_fit", "polar_angle_from_the_ray", "tables_drawn", "passed"):
        assert_close(ours["incidences"][0][key], theirs["incidences"][0][key], key)


@pytest.mark.parametrize("missing_cell", [False, True])
def test_fit(tmp_path, tool, missing_cell):
    rng = np.random.default_rng(2)
    g, alpha = np.meshgrid(np.arange(0, 42, 2.0), np.arange(0, 360, 30.0), indexing="ij")
    rows = []
    for theta in (0.0, 10.0):
        value = np.exp(-4 * np.log(2) * g**2 / 300.0 + 0.05 * rng.standard_normal(g.shape))
        rows.append(np.column_stack([np.full(g.size, theta), np.zeros(g.size), g.ravel(),
                                     alpha.ravel(), value.ravel()]))
    scan = np.vstack(rows)
    if missing_cell:  # a cell without a sample is left out, and said so
        scan = np.delete(scan, 40, axis=0)
    csv = tmp_path / "scan.csv"
    np.savetxt(csv, scan, delimiter=",", fmt="%.17g", header="theta_in,phi_in,polar,azimuth,value",
               comments="")
    ours = korvalin.fit(*scan.T, frame="ray", model="elliptical")
    theirs = command_json(tool, "fit", "--model", "elliptical", "--csv", str(csv))
    extra = {"covariance_ln", "residual_maps"}
    assert [k for k in ours if k not in extra] == list(theirs)
    for key in theirs:
        if key != "source":
            assert ours[key] == theirs[key], key
    assert any(line.startswith("missing: 1 of") for line in ours["conditioning"]) == missing_cell
