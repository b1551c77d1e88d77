"""The C API's library loaded through ctypes, with every function's signature.

The library is ``libkorvalin_api.so`` (``korvalin_api.dll`` on Windows),
found beside this package or at the path the environment variable
``KORVALIN_API_LIBRARY`` names. ctypes releases the GIL for the length of
each call, so long calls leave other Python threads running.
"""
from __future__ import annotations

import ctypes
import json
import os
import sys
from pathlib import Path
from typing import Any, Callable, Optional

from ._errors import Error, STATUS_ARGUMENT

LIBRARY_VARIABLE = "KORVALIN_API_LIBRARY"
LIBRARY_FILE = "korvalin_api.dll" if sys.platform == "win32" else "libkorvalin_api.so"

TABLE_COUNT = 35
POLAR_QUANTILES = 101
AZIMUTH_ROWS = 86
AZIMUTH_QUANTILES = 361
EXPECTED_POLAR_CELLS = 344
EXPECTED_AZIMUTH_CELLS = 360
API_VERSION = 1

c_double_p = ctypes.POINTER(ctypes.c_double)
c_float_p = ctypes.POINTER(ctypes.c_float)
c_int_p = ctypes.POINTER(ctypes.c_int)


class Samples(ctypes.Structure):
    """korvalin_samples: measured samples as five columns of doubles."""

    _fields_ = [
        ("count", ctypes.c_size_t),
        ("theta_in", c_double_p),
        ("phi_in", c_double_p),
        ("polar", c_double_p),
        ("azimuth", c_double_p),
        ("value", c_double_p),
        ("frame", ctypes.c_char_p),
        ("quantity", ctypes.c_char_p),
    ]


def library_path() -> str:
    """The path of the C API's library: KORVALIN_API_LIBRARY, else beside the package."""
    named = os.environ.get(LIBRARY_VARIABLE)
    if named:
        return named
    return str(Path(__file__).resolve().parent / LIBRARY_FILE)


_SIGNATURES: dict[str, tuple[Any, list[Any]]] = {
    "korvalin_api_version": (ctypes.c_int, []),
    "korvalin_version": (ctypes.c_char_p, []),
    "korvalin_last_error": (ctypes.c_char_p, []),
    "korvalin_string_free": (None, [ctypes.c_void_p]),
    "korvalin_set_open": (ctypes.c_int, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]),
    "korvalin_set_close": (None, [ctypes.c_void_p]),
    "korvalin_set_folder": (ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]),
    "korvalin_set_nodes": (ctypes.c_int, [ctypes.c_void_p, c_int_p, c_double_p, c_double_p]),
    "korvalin_set_polar_quantiles": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_int, c_double_p]),
    "korvalin_set_azimuth_quantiles": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_int, c_float_p]),
    "korvalin_set_record": (ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]),
    "korvalin_set_transmittance": (ctypes.c_int, [ctypes.c_void_p, c_double_p]),
    "korvalin_set_sample": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_double,
                                           ctypes.c_double, ctypes.c_uint64, ctypes.c_uint64,
                                           ctypes.c_int, c_double_p,
                                           ctypes.POINTER(ctypes.c_uint64)]),
    "korvalin_set_expected": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_double, ctypes.c_double,
                                             c_double_p, c_double_p, c_double_p]),
    "korvalin_set_trace": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p, c_double_p,
                                          c_double_p, ctypes.c_size_t, ctypes.c_uint64,
                                          ctypes.c_uint64, ctypes.c_int, ctypes.c_char_p,
                                          ctypes.POINTER(ctypes.c_void_p)]),
    "korvalin_set_fidelity": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_char_p,
                                             ctypes.POINTER(ctypes.c_void_p)]),
    "korvalin_make": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_void_p)]),
    "korvalin_make_measured": (ctypes.c_int, [ctypes.POINTER(Samples), ctypes.c_char_p,
                                              ctypes.c_char_p, ctypes.c_int,
                                              ctypes.POINTER(ctypes.c_void_p)]),
    "korvalin_fit": (ctypes.c_int, [ctypes.POINTER(Samples), ctypes.c_char_p, ctypes.c_int,
                                    ctypes.c_char_p, ctypes.c_char_p,
                                    ctypes.POINTER(ctypes.c_void_p)]),
}

_library: Optional[ctypes.CDLL] = None


def lib() -> ctypes.CDLL:
    """The loaded C API, loaded on first use with every signature declared."""
    global _library
    if _library is not None:
        return _library
    path = library_path()
    try:
        loaded = ctypes.CDLL(path)
    except OSError as error:
        raise Error(f"cannot load the korvalin C API library {path} ({error}); "
                    f"set {LIBRARY_VARIABLE} to its path", STATUS_ARGUMENT) from None
    for name, (restype, argtypes) in _SIGNATURES.items():
        function = getattr(loaded, name)
        function.restype = restype
        function.argtypes = argtypes
    if loaded.korvalin_api_version() != API_VERSION:
        raise Error(f"{path} has C API version {loaded.korvalin_api_version()}, "
                    f"this package needs {API_VERSION}", STATUS_ARGUMENT)
    _library = loaded
    return loaded


def encoded(text: "str | os.PathLike[str]") -> bytes:
    """A path or an option text as the C API takes it (UTF-8)."""
    return os.fsencode(text) if isinstance(text, os.PathLike) else str(text).encode("utf-8")


def check(status: int) -> None:
    """Raises Error with the C API's message when STATUS is not success."""
    if status != 0:
        message = lib().korvalin_last_error()
        raise Error(message.decode("utf-8", "replace") if message else "", status)


def call_for_text(function: Callable[..., int], *arguments: Any) -> str:
    """Calls a function that hands back a string as its last argument; the string."""
    text = ctypes.c_void_p()
    check(function(*arguments, ctypes.byref(text)))
    try:
        return ctypes.string_at(text).decode("utf-8", "replace")
    finally:
        lib().korvalin_string_free(text)


def call_for_json(function: Callable[..., int], *arguments: Any) -> dict:
    """Calls a function that hands back a JSON document; the document as a dict."""
    return json.loads(call_for_text(function, *arguments))
