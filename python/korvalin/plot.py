"""Pictures of a set, of what it draws and of its fidelity, as matplotlib
figures (``matplotlib.figure.Figure``, drawn without a window: show them in a
notebook, or ``fig.savefig("node.png")``).

Needs matplotlib; the rest of the package does not.
"""
from __future__ import annotations

from typing import Optional

import numpy as np
from matplotlib.figure import Figure

from .tableset import TableSet

#: Degrees per bin of the sampled polar histogram drawn over the exact distribution.
SAMPLED_BIN_DEG = 1.0


def node(tables: TableSet, table: int) -> Figure:
    """A node's table: the cumulative distribution of G its 101 polar quantiles
    give, and its azimuth quantiles, row by row of G."""
    polar = tables.polar_quantiles(table)
    azimuth = tables.azimuth_quantiles(table)
    figure = Figure(figsize=(10, 4), layout="constrained")
    left, right = figure.subplots(1, 2)
    left.plot(polar, np.linspace(0, 1, polar.size), drawstyle="steps-post")
    left.set(xlabel="G, degrees from the incident ray", ylabel="cumulative probability",
             title=f"table {table}: polar quantiles")
    image = right.imshow(azimuth, aspect="auto", origin="lower", cmap="twilight",
                         extent=(0, 1, 0, azimuth.shape[0]), vmin=0, vmax=360)
    right.set(xlabel="cumulative probability", ylabel="G row, degrees",
              title=f"table {table}: azimuth quantiles")
    figure.colorbar(image, ax=right, label="azimuth, degrees")
    return figure


def expected(tables: TableSet, theta_in_deg: float, phi_in_deg: float,
             directions: Optional[np.ndarray] = None) -> Figure:
    """The exact distribution of G and of the azimuth at an incidence, with the
    G of sampled DIRECTIONS (from :meth:`TableSet.sample`) over it when given."""
    exact = tables.expected(theta_in_deg, phi_in_deg)
    figure = Figure(figsize=(10, 4), layout="constrained")
    left, right = figure.subplots(1, 2)
    widths = np.diff(exact.polar_edges)
    left.stairs(exact.polar / widths, exact.polar_edges, label="exact")
    if directions is not None and len(directions):
        t, p = np.radians(theta_in_deg), np.radians(phi_in_deg)
        ray = np.array([np.sin(t) * np.cos(p), np.sin(t) * np.sin(p), np.cos(t)])
        g = np.degrees(np.arccos(np.clip(np.asarray(directions) @ ray, -1.0, 1.0)))
        edges = np.arange(0, exact.polar_edges[-1] + SAMPLED_BIN_DEG, SAMPLED_BIN_DEG)
        counts, _ = np.histogram(g, bins=edges)
        left.stairs(counts / len(g) / SAMPLED_BIN_DEG, edges, label=f"{len(g)} sampled")
    left.set(xlabel="G, degrees", ylabel="probability per degree",
             title=f"incidence {theta_in_deg:g}, {phi_in_deg:g}: G")
    left.legend()
    right.stairs(exact.azimuth, exact.azimuth_edges)
    right.set(xlabel="azimuth about the ray, degrees", ylabel="probability per degree",
              title=f"refused: {100 * exact.refused:.3g}%")
    return figure


def residuals(report: dict) -> Figure:
    """The residual maps of a fit (:func:`korvalin.fit`): ln data - ln model
    over each incidence's grid, as ``korvalin fit --png`` draws them; red where
    the data lie above the model, blue below, blank where no point was fitted."""
    maps = report["residual_maps"]
    figure = Figure(figsize=(4.5 * len(maps), 4), layout="constrained")
    axes = np.atleast_1d(figure.subplots(1, len(maps)))
    cells = [np.array(m["residual_ln"], dtype=float) for m in maps]
    reach = max([np.nanmax(np.abs(c)) for c in cells if np.isfinite(c).any()] + [1e-12])
    for ax, entry, values in zip(axes, maps, cells):
        polar, azimuth = np.asarray(entry["polar_deg"]), np.asarray(entry["azimuth_deg"])
        image = ax.pcolormesh(azimuth, polar, np.ma.masked_invalid(values), cmap="RdBu_r",
                              vmin=-reach, vmax=reach, shading="nearest")
        ax.set(xlabel="azimuth, degrees", ylabel="polar angle, degrees", title=entry["incidence"])
    figure.colorbar(image, ax=list(axes), label="ln data - ln model")
    return figure


def fidelity(report: dict, figure_name: str = "tv") -> Figure:
    """A map of one figure of a fidelity report (:meth:`TableSet.fidelity`)
    over the node grid: theta_in down, phi_in across; e.g. "tv",
    "stray_light_percent", "ks_of_g"."""
    grid = np.full((5, 7), np.nan)
    for entry in report["nodes"]:
        number = entry["table"]
        value = entry.get(figure_name)
        grid[number // 100 - 1, number % 100 - 1] = np.nan if value is None else value
    figure = Figure(figsize=(6, 4), layout="constrained")
    axes = figure.subplots()
    image = axes.imshow(grid, cmap="viridis", extent=(-7.5, 97.5, 22.5, -2.5))
    axes.set(xlabel="phi_in, degrees", ylabel="theta_in, degrees",
             xticks=np.arange(0, 91, 15), yticks=np.arange(0, 21, 5),
             title=f"{figure_name} against {report['target']}")
    figure.colorbar(image, ax=axes, label=figure_name)
    return figure
