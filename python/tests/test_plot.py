"""The pictures: figures that hold what they claim to draw."""
from __future__ import annotations

import numpy as np
import pytest

pytest.importorskip("matplotlib")
from korvalin import plot  # noqa: E402


def test_node_draws_the_quantiles(elliptical, tmp_path):
    figure = plot.node(elliptical, 304)
    cdf = figure.axes[0].lines[0]
    assert np.array_equal(cdf.get_xdata(), elliptical.polar_quantiles(304))
    figure.savefig(tmp_path / "node.png")
    assert (tmp_path / "node.png").stat().st_size > 1000


def test_expected_with_sampled_directions(elliptical, scatter_library):
    d = elliptical.sample(10, 30, 10000, library=scatter_library)
    figure = plot.expected(elliptical, 10, 30, d)
    assert [p.get_label() for p in figure.axes[0].patches] == ["exact", "10000 sampled"]


def test_fidelity_map_places_each_node(elliptical):
    report = elliptical.fidelity("elliptical", fwhm_a=20, fwhm_b=5)
    figure = plot.fidelity(report, "tv")
    grid = figure.axes[0].images[0].get_array()
    by_table = {node["table"]: node["tv"] for node in report["nodes"]}
    assert grid[2, 3] == by_table[304] and grid[4, 6] == by_table[507]


def test_residual_map_shows_an_outlier_where_it_lies():
    import korvalin
    g, alpha = np.meshgrid(np.arange(0, 42, 2.0), np.arange(0, 360, 30.0), indexing="ij")
    value = np.exp(-4 * np.log(2) * g**2 / 400.0)
    value[5, 7] *= np.exp(2.0)  # G 10, azimuth 210
    report = korvalin.fit(0, 0, g.ravel(), alpha.ravel(), value.ravel(), frame="ray")
    figure = plot.residuals(report)
    drawn = figure.axes[0].collections[0].get_array().reshape(g.shape)
    assert np.unravel_index(np.argmax(drawn), drawn.shape) == (5, 7)
    assert drawn[5, 7] == pytest.approx(2.0, abs=0.1)
