"""Measured samples in NumPy arrays: fitted, made into sets, and the arrays
the package refuses (shapes, types, NaN) with the sample named."""
from __future__ import annotations

import hashlib

import numpy as np
import pytest

import korvalin


def gaussian_scan(fwhm: float = 20.0, noise: float = 0.0, seed: int = 3) -> np.ndarray:
    """A ray-frame scan of a gaussian at normal and at 10 degrees incidence:
    rows (theta_in, phi_in, G, alpha, value), G every 2 degrees to 40."""
    rng = np.random.default_rng(seed)
    rows = []
    for theta_in in (0.0, 10.0):
        g, alpha = np.meshgrid(np.arange(0, 42, 2.0), np.arange(0, 360, 30.0), indexing="ij")
        value = np.exp(-4 * np.log(2) * g**2 / fwhm**2) * np.exp(noise * rng.standard_normal(g.shape))
        rows.append(np.column_stack([np.full(g.size, theta_in), np.zeros(g.size), g.ravel(),
                                     alpha.ravel(), value.ravel()]))
    return np.vstack(rows)


def fit_of(scan: np.ndarray, **options) -> dict:
    """The fit of a scan's columns (each a strided view of the rows)."""
    options.setdefault("frame", "ray")
    return korvalin.fit(*scan.T, **options)


def parameter(report: dict, name: str) -> float:
    return next(p["value"] for p in report["parameters"] if p["name"] == name)


def test_fit_recovers_the_width():
    report = fit_of(gaussian_scan(noise=0.05))
    assert report["model"] == "gaussian" and report["points"]["used"] == 2 * 21 * 12
    assert parameter(report, "F") == pytest.approx(20.0, rel=0.02)
    low, high = next(p["interval_95"] for p in report["parameters"] if p["name"] == "F")
    assert low < 20.0 < high


def test_layouts_give_the_same_fit():
    """Strided columns, other dtypes and Python lists: the same numbers, the same fit."""
    scan = gaussian_scan(noise=0.05)
    contiguous = [np.ascontiguousarray(column) for column in scan.T]
    reference = korvalin.fit(*contiguous, frame="ray")
    assert not scan.T[0].flags.c_contiguous  # each column a view with a stride of 5 doubles
    assert fit_of(scan)["parameters"] == reference["parameters"]
    listed = [column.tolist() for column in scan.T]
    assert korvalin.fit(*listed, frame="ray")["parameters"] == reference["parameters"]
    whole = scan.copy()
    whole[:, 3] = np.round(whole[:, 3])
    as_int = [whole[:, 0].astype(np.int32), whole[:, 1].astype(np.int64), whole[:, 2],
              whole[:, 3].astype(np.int16), whole[:, 4]]
    assert korvalin.fit(*as_int, frame="ray")["parameters"] == reference["parameters"]


@pytest.mark.parametrize("change, words", [
    (lambda c: c.__setitem__(2, c[2].reshape(2, -1)), "one-dimensional"),
    (lambda c: c.__setitem__(4, c[4][:-1]), "differ in length"),
    (lambda c: c.__setitem__(4, c[4].astype(complex)), "real numbers"),
    (lambda c: c.__setitem__(0, c[0].astype(str)), "real numbers"),
])
def test_refused_arrays(change, words):
    columns = list(gaussian_scan().T.copy())
    change(columns)
    with pytest.raises(korvalin.Error, match=words) as raised:
        korvalin.fit(*columns, frame="ray")
    assert raised.value.status == 1


@pytest.mark.parametrize("column, bad, words", [
    (4, np.nan, "samples line 17: nan is not a finite number"),
    (2, np.inf, "samples line 17: inf is not a finite number"),
    (4, -1.0, "samples line 17: value -1 is negative"),
    (0, 95.0, "samples line 17: theta_in 95 is outside"),
])
def test_refused_samples_are_named(column, bad, words):
    scan = gaussian_scan()
    scan[17, column] = bad
    for call in (lambda: fit_of(scan),
                 lambda: korvalin.make_measured(*scan.T, frame="ray", folder="unused")):
        with pytest.raises(korvalin.Error, match=words) as raised:
            call()
        assert raised.value.status == 2


def test_incomplete_grid_is_refused(tmp_path):
    scan = np.delete(gaussian_scan(), 30, axis=0)
    with pytest.raises(korvalin.Error, match="samples"):
        korvalin.make_measured(*scan.T, frame="ray", folder=tmp_path / "set", extend="ray-frame")
    assert not (tmp_path / "set").exists()


@pytest.mark.parametrize("options, words", [
    ({"model": "sphere"}, "sphere"),
    ({"loss": "square"}, "square"),
    ({"frame": "sideways"}, "sideways"),
    ({"quantity": "radiance"}, "radiance"),
])
def test_refused_fit_options(options, words):
    with pytest.raises(korvalin.Error, match=words):
        fit_of(gaussian_scan(), **options)


def test_measured_set_from_arrays(tmp_path):
    folder = tmp_path / "measured"
    report = korvalin.make_measured(*gaussian_scan().T, frame="ray", folder=folder,
                                    extend="ray-frame")
    assert report["model"] == "measured" and report["replaced"] is None
    with korvalin.TableSet.open(folder) as tables:
        record = {e["key"]: e["value"] for e in tables.record["entries"]}
        assert record["model"] == "measured" and record["option --extend"] == "ray-frame"
        # The samples came in arrays, not in a file: the record keeps their digest.
        columns = [np.ascontiguousarray(c) for c in gaussian_scan().T]
        assert record["samples"] == str(columns[0].size)
        assert record["samples sha256"] == hashlib.sha256(b"".join(c.tobytes() for c in columns)).hexdigest()
        # G of a gaussian intensity is close to Rayleigh-distributed: its median is FWHM / 2.
        assert tables.polar_quantiles(101)[50] == pytest.approx(10.0, abs=0.2)
    with pytest.raises(korvalin.Error, match="replace"):
        korvalin.make_measured(*gaussian_scan().T, frame="ray", folder=folder, extend="ray-frame")


def test_fit_to_set_to_fidelity(tmp_path):
    """The path of the worked example: arrays, a fitted model, its set, its fidelity
    (in a folder whose name has a space and a quote, as option texts must carry)."""
    tmp_path = tmp_path / "it's a folder"
    tmp_path.mkdir()
    fitted = tmp_path / "fit.txt"
    report = fit_of(gaussian_scan(noise=0.05), fitted_model=fitted)
    assert report["fitted_model"] == str(fitted) and fitted.exists()
    korvalin.make(tmp_path / "set", "fitted", from_fit=fitted)
    width = parameter(report, "F")
    with korvalin.TableSet.open(tmp_path / "set") as tables:
        figures = tables.fidelity("gaussian", fwhm=width)
        assert figures["passed"] is True and len(figures["nodes"]) == 35
        assert figures["target"] == f"gaussian --fwhm {width!r}"


def test_covariance_matches_the_parameters_errors():
    report = fit_of(gaussian_scan(noise=0.05), model="elliptical")
    covariance = np.array(report["covariance_ln"])
    k = len(report["parameters"])
    assert covariance.shape == (k, k) and np.allclose(covariance, covariance.T)
    relative = np.array([p["relative_percent"] for p in report["parameters"]]) / 100
    np.testing.assert_allclose(np.sqrt(np.diag(covariance)), relative, rtol=1e-12)
    maps = report["residual_maps"]
    assert [m["incidence"] for m in maps] == report["incidences"]
    assert np.array(maps[0]["residual_ln"], dtype=float).shape == (21, 12)
