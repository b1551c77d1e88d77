"""A table set opened once, as one snapshot, and what can be asked of it."""
from __future__ import annotations

import ctypes
import json
import os
import threading
from dataclasses import dataclass
from typing import Any, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import _capi
from ._arrays import doubles, pointer
from ._capi import call_for_json, check, encoded, lib
from ._errors import Error, STATUS_ARGUMENT

PathText = Union[str, "os.PathLike[str]"]

#: Width of a polar cell of the expected distribution, degrees.
POLAR_CELL_DEG = 0.25
#: Width of an azimuth cell of the expected distribution, degrees.
AZIMUTH_CELL_DEG = 1.0


class Directions(np.ndarray):
    """Scattered directions, shape ``(n, 3)``: unit vectors (x, y, z) in the
    surface's frame, in the order of the calls that scattered.

    ``calls`` is the number of calls made and ``refused`` how many of them the
    library refused (left out of the array).
    """

    calls: int
    refused: int

    def __array_finalize__(self, parent: Optional[np.ndarray]) -> None:
        self.calls = getattr(parent, "calls", 0)
        self.refused = getattr(parent, "refused", 0)


@dataclass(frozen=True)
class Expected:
    """The exact distribution of what a sound library scatters at an incidence.

    ``polar[i]`` is the probability that G, the angle from the incident ray,
    lies in ``[polar_edges[i], polar_edges[i + 1])`` (the rays along the ray
    in the first cell); ``azimuth[j]`` that the azimuth about the ray lies in
    ``[azimuth_edges[j], azimuth_edges[j + 1])``; both over the scattered
    rays. ``refused`` is the share of calls refused.
    """

    polar_edges: np.ndarray
    polar: np.ndarray
    azimuth_edges: np.ndarray
    azimuth: np.ndarray
    refused: float


def _threads(threads: Optional[int]) -> int:
    """The C API's threads: 0 (every core) for None."""
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)) or threads < 1:
        raise Error(f"threads {threads!r}: expected a positive whole number or None",
                    STATUS_ARGUMENT)
    return int(threads)


def _count(n: Any, name: str) -> int:
    if isinstance(n, bool) or not isinstance(n, (int, np.integer)) or n < 0:
        raise Error(f"{name} {n!r}: expected a whole number of at least 0", STATUS_ARGUMENT)
    return int(n)


def _angle(value: Any, name: str) -> float:
    try:
        return float(value)
    except (TypeError, ValueError):
        raise Error(f"{name} {value!r}: expected a number of degrees", STATUS_ARGUMENT) from None


class TableSet:
    """The 35 tables of a set and its record, read once as the library reads them.

    Open one with :meth:`TableSet.open`; close it with :meth:`close` or a
    ``with`` block. Every method may be called from several threads at once.
    """

    def __init__(self, handle: ctypes.c_void_p, folder: str) -> None:
        self._handle: Optional[ctypes.c_void_p] = handle
        self._folder = folder
        self._users = 0
        self._lock = threading.Condition()

    @classmethod
    def open(cls, folder: PathText) -> "TableSet":
        """Reads the set under FOLDER (the folder that holds QVX/).

        Raises :class:`korvalin.Error` naming the folder or the table at fault
        when the library would refuse the set.
        """
        handle = ctypes.c_void_p()
        check(lib().korvalin_set_open(encoded(folder), ctypes.byref(handle)))
        text = ctypes.c_void_p()
        check(lib().korvalin_set_folder(handle, ctypes.byref(text)))
        try:
            name = ctypes.string_at(text).decode("utf-8", "replace")
        finally:
            lib().korvalin_string_free(text)
        return cls(handle, name)

    # ---- the handle, held for the length of each call ------------------------

    def _acquire(self) -> ctypes.c_void_p:
        with self._lock:
            if self._handle is None:
                raise Error("the table set is closed", STATUS_ARGUMENT)
            self._users += 1
            return self._handle

    def _release(self) -> None:
        with self._lock:
            self._users -= 1
            self._lock.notify_all()

    def _call(self, name: str, *arguments: Any) -> None:
        handle = self._acquire()
        try:
            check(getattr(lib(), name)(handle, *arguments))
        finally:
            self._release()

    def _call_for_json(self, name: str, *arguments: Any) -> dict:
        handle = self._acquire()
        try:
            return call_for_json(getattr(lib(), name), handle, *arguments)
        finally:
            self._release()

    def close(self) -> None:
        """Releases the set once the calls running on it have returned."""
        with self._lock:
            while self._users:
                self._lock.wait()
            if self._handle is not None:
                lib().korvalin_set_close(self._handle)
                self._handle = None

    def __enter__(self) -> "TableSet":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def __del__(self) -> None:
        if getattr(self, "_handle", None) is not None and _capi._library is not None:
            _capi._library.korvalin_set_close(self._handle)
            self._handle = None

    def __repr__(self) -> str:
        state = "closed" if self._handle is None else "open"
        return f"<korvalin.TableSet {self._folder!r} ({state})>"

    # ---- the set itself -------------------------------------------------------

    @property
    def folder(self) -> str:
        """The folder the set was opened from."""
        return self._folder

    @property
    def nodes(self) -> dict[str, np.ndarray]:
        """The node grid in load order: ``table`` (100 a + b), ``theta_in``, ``phi_in``."""
        numbers = np.empty(_capi.TABLE_COUNT, dtype=np.intc)
        theta = np.empty(_capi.TABLE_COUNT)
        phi = np.empty(_capi.TABLE_COUNT)
        self._call("korvalin_set_nodes", numbers.ctypes.data_as(_capi.c_int_p), pointer(theta),
                   pointer(phi))
        return {"table": numbers.astype(int), "theta_in": theta, "phi_in": phi}

    def polar_quantiles(self, table: int) -> np.ndarray:
        """The 101 polar quantiles of node TABLE (e.g. 304): G in degrees at probability j/100."""
        out = np.empty(_capi.POLAR_QUANTILES)
        self._call("korvalin_set_polar_quantiles", int(table), pointer(out))
        return out

    def azimuth_quantiles(self, table: int) -> np.ndarray:
        """Node TABLE's azimuth quantiles, shape (86, 361), float32: row i for G in [i, i + 1)."""
        out = np.empty((_capi.AZIMUTH_ROWS, _capi.AZIMUTH_QUANTILES), dtype=np.float32)
        self._call("korvalin_set_azimuth_quantiles", int(table),
                   out.ctypes.data_as(_capi.c_float_p))
        return out

    @property
    def record(self) -> dict:
        """The set's record as ``korvalin tables show --json`` gives it."""
        return self._call_for_json("korvalin_set_record")

    @property
    def transmittance(self) -> np.ndarray:
        """Each node's transmittance as the record keeps it (load order), NaN where it has none."""
        out = np.empty(_capi.TABLE_COUNT)
        self._call("korvalin_set_transmittance", pointer(out))
        return out

    # ---- what the library draws ---------------------------------------------------

    def sample(self, theta_in_deg: float, phi_in_deg: float, n: int, *,
               library: PathText, seed: int = 1, threads: Optional[int] = None) -> Directions:
        """Calls the scattering library at LIBRARY n times at the incidence, as
        the host calls it, and returns the scattered directions, shape
        ``(scattered, 3)``; refused calls are left out and counted in
        ``result.refused``. Ray i is seeded as ``korvalin trace --seed SEED``
        seeds it, so the result does not depend on ``threads`` (None: every core).
        """
        count = _count(n, "n")
        out = np.empty((count, 3))
        scattered = ctypes.c_uint64()
        self._call("korvalin_set_sample", encoded(library), _angle(theta_in_deg, "theta_in_deg"),
                   _angle(phi_in_deg, "phi_in_deg"), count, _count(seed, "seed"),
                   _threads(threads), pointer(out), ctypes.byref(scattered))
        directions = out[: scattered.value].view(Directions)
        directions.calls = count
        directions.refused = count - scattered.value
        return directions

    def expected(self, theta_in_deg: float, phi_in_deg: float) -> Expected:
        """The exact distribution of G and of the azimuth at the incidence (see :class:`Expected`)."""
        polar = np.empty(_capi.EXPECTED_POLAR_CELLS)
        azimuth = np.empty(_capi.EXPECTED_AZIMUTH_CELLS)
        refused = ctypes.c_double()
        self._call("korvalin_set_expected", _angle(theta_in_deg, "theta_in_deg"),
                   _angle(phi_in_deg, "phi_in_deg"), pointer(polar), pointer(azimuth),
                   ctypes.byref(refused))
        return Expected(np.arange(_capi.EXPECTED_POLAR_CELLS + 1) * POLAR_CELL_DEG, polar,
                        np.arange(_capi.EXPECTED_AZIMUTH_CELLS + 1) * AZIMUTH_CELL_DEG, azimuth,
                        refused.value)

    def trace(self, incidences: npt.ArrayLike, *, library: PathText, rays: int = 1_000_000,
              seed: int = 1, threads: Optional[int] = None,
              against: Optional[str] = None) -> dict:
        """``korvalin trace --json`` of this set through LIBRARY.

        INCIDENCES is one (theta_in, phi_in) pair or a sequence of them,
        degrees; AGAINST a target as for ``tables make``
        (``"--model gaussian --fwhm 20"``).
        """
        pairs = doubles(incidences, "incidences")
        if pairs.ndim == 1:
            pairs = pairs.reshape(1, -1)
        if pairs.ndim != 2 or pairs.shape[1] != 2:
            raise Error(f"incidences: expected (theta_in, phi_in) pairs, got shape {pairs.shape}",
                        STATUS_ARGUMENT)
        theta = np.ascontiguousarray(pairs[:, 0])
        phi = np.ascontiguousarray(pairs[:, 1])
        return self._call_for_json("korvalin_set_trace", encoded(library), pointer(theta),
                                   pointer(phi), theta.size, _count(rays, "rays"),
                                   _count(seed, "seed"), _threads(threads),
                                   encoded(against) if against else None)

    def fidelity(self, model: str, **options: Any) -> dict:
        """``korvalin tables fidelity --json`` of this set against a target given
        as for :func:`korvalin.make`: ``fidelity("gaussian", fwhm=20)`` or
        ``fidelity("--model gaussian --fwhm 20")``. Every node, the worst and the verdict."""
        from .making import model_options
        return self._call_for_json("korvalin_set_fidelity",
                                   encoded(model_options(model, **options)))
