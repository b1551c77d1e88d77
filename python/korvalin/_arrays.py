"""NumPy arrays handed to the C API: float64 and C-contiguous, copied only
where the caller's layout or type is not already that."""
from __future__ import annotations

import ctypes
from typing import Sequence

import numpy as np
import numpy.typing as npt

from ._capi import Samples, c_double_p, encoded
from ._errors import Error, STATUS_ARGUMENT


def doubles(values: npt.ArrayLike, name: str) -> np.ndarray:
    """VALUES as a C-contiguous float64 array, the same object when it already is one."""
    array = np.asarray(values)
    if array.dtype.kind not in "biuf":
        raise Error(f"{name}: expected real numbers, got an array of {array.dtype}",
                    STATUS_ARGUMENT)
    if array.ndim == 0:  # ascontiguousarray would make it one-dimensional
        return array.astype(np.float64)
    return np.ascontiguousarray(array, dtype=np.float64)


def pointer(array: np.ndarray) -> "ctypes._Pointer[ctypes.c_double]":
    """The address of a float64 array's first element, for the C API."""
    return array.ctypes.data_as(c_double_p)


def sample_columns(columns: Sequence[tuple[str, npt.ArrayLike]]) -> list[np.ndarray]:
    """The measured samples' columns, one-dimensional and of one length (a
    scalar stands for every sample), each float64 and contiguous."""
    arrays = [doubles(values, name) for name, values in columns]
    for (name, _), array in zip(columns, arrays):
        if array.ndim > 1:
            raise Error(f"{name}: expected a one-dimensional array, got shape {array.shape}",
                        STATUS_ARGUMENT)
    lengths = {array.size for array in arrays if array.ndim == 1}
    if len(lengths) > 1:
        shapes = ", ".join(f"{name} {array.shape}" for (name, _), array in zip(columns, arrays))
        raise Error(f"the sample arrays differ in length: {shapes}", STATUS_ARGUMENT)
    count = lengths.pop() if lengths else 1
    return [array if array.ndim == 1 else np.full(count, float(array)) for array in arrays]


class SampleBlock:
    """korvalin_samples over five columns, which it keeps alive."""

    def __init__(self, theta_in: npt.ArrayLike, phi_in: npt.ArrayLike, polar: npt.ArrayLike,
                 azimuth: npt.ArrayLike, value: npt.ArrayLike, *, polar_name: str,
                 azimuth_name: str, frame: str, quantity: str) -> None:
        self.columns = sample_columns([("theta_in", theta_in), ("phi_in", phi_in),
                                       (polar_name, polar), (azimuth_name, azimuth),
                                       ("value", value)])
        self.frame = encoded(frame)
        self.quantity = encoded(quantity)
        self.struct = Samples(self.columns[0].size, *(pointer(c) for c in self.columns),
                              self.frame, self.quantity)

    def reference(self) -> "ctypes._CArgObject":
        return ctypes.byref(self.struct)
