"""korvalin: scatter table sets from Python.

Open a set, read its nodes and record, draw directions from it through the
scattering library the host loads, compare them with the exact distribution,
trace it, measure its fidelity to a target; make sets from a model or from
measured samples in NumPy arrays; fit a model to such samples. Everything runs
in the korvalin C API (``libkorvalin_api.so`` / ``korvalin_api.dll``, found
beside the package or through ``KORVALIN_API_LIBRARY``); angles are in
degrees; structured results are the JSON documents the ``korvalin`` commands
print with ``--json``, as dicts.

>>> import korvalin
>>> korvalin.make("set", "elliptical", fwhm_a=20, fwhm_b=5)   # doctest: +SKIP
>>> tables = korvalin.TableSet.open("set")                      # doctest: +SKIP
>>> tables.sample(10, 30, 1000, library="Korvalin_48207.so")    # doctest: +SKIP

Pictures are in :mod:`korvalin.plot` (needs matplotlib).
"""
from __future__ import annotations

from ._capi import LIBRARY_VARIABLE, lib
from ._errors import Error
from .making import fit, make, make_measured, model_options
from .tableset import Directions, Expected, TableSet

__all__ = ["Error", "TableSet", "Directions", "Expected", "make", "make_measured", "fit",
           "model_options", "version", "LIBRARY_VARIABLE"]
__version__ = "1.0.0"


def version() -> str:
    """The version of the C API's library loaded, as ``korvalin --version`` gives it."""
    return lib().korvalin_version().decode()
