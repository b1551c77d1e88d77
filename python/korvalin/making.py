"""Sets made from a model or from measured samples, and models fitted to samples."""
from __future__ import annotations

import os
from typing import Optional, Union

import numpy.typing as npt

from ._arrays import SampleBlock
from ._capi import call_for_json, encoded, lib
from ._errors import Error, STATUS_ARGUMENT

PathText = Union[str, "os.PathLike[str]"]
Option = Union[float, int, str, bool, "os.PathLike[str]"]


def _quoted(word: str) -> str:
    """WORD as one word of an option text: bare, or in the first of ', " and `
    that it does not hold itself (the option reader splits on them, no escapes)."""
    if word and not any(c.isspace() or c in "'\"`" for c in word):
        return word
    for quote in "'\"`":
        if quote not in word:
            return quote + word + quote
    raise Error(f"{word!r}: an option value cannot hold all of ', \" and `", STATUS_ARGUMENT)


def model_options(model: str, **options: Option) -> str:
    """A model and its options as one command-line text, as ``tables make`` reads them.

    ``model_options("elliptical", fwhm_a=20, fwhm_b=5)`` is
    ``"--model elliptical --fwhm-a 20 --fwhm-b 5"``: underscores become
    dashes, True gives a flag alone, False and None leave the option out. A
    MODEL that starts with ``--`` is taken as the whole text already, and
    OPTIONS are added to it.
    """
    words = [model] if model.startswith("--") else ["--model", _quoted(model)]
    for name, value in options.items():
        if value is None or value is False:
            continue
        words.append("--" + name.replace("_", "-"))
        if value is not True:
            text = os.fspath(value) if isinstance(value, os.PathLike) else (
                repr(value) if isinstance(value, float) else str(value))
            words.append(_quoted(text))
    return " ".join(words)


def make(folder: PathText, model: str, *, replace: bool = False, **options: Option) -> dict:
    """Writes the 35 tables of MODEL (with OPTIONS) as the set under FOLDER, as
    ``korvalin tables make`` does: beside any set there, swapped in only with
    REPLACE, with its record. Returns make's JSON document, with the model's
    ``notes`` and ``warnings``.

    ``make("set", "elliptical", fwhm_a=20, fwhm_b=5)``,
    ``make("set", "fitted", from_fit="fit.txt")``, ``make("set", "bsdf-xml", xml="f.xml")``.
    """
    return call_for_json(lib().korvalin_make, encoded(model_options(model, **options)),
                         encoded(folder), int(bool(replace)))


def make_measured(theta_in: npt.ArrayLike, phi_in: npt.ArrayLike, theta_s: npt.ArrayLike,
                  phi_s: npt.ArrayLike, value: npt.ArrayLike, *, folder: PathText,
                  frame: str = "surface", quantity: str = "intensity",
                  extend: Optional[str] = None, replace: bool = False) -> dict:
    """The measured model of samples in arrays, written as the set under FOLDER
    as ``tables make --model measured`` writes one from a CSV file.

    Sample k is VALUE[k] at incidence (THETA_IN[k], PHI_IN[k]) toward the
    scattered direction (THETA_S[k], PHI_S[k]) in degrees; with
    ``frame="ray"`` the two are G and the azimuth about the incident ray.
    Each incidence's samples fill a grid of polar rows by azimuth columns.
    QUANTITY is "intensity" or "bsdf"; EXTEND "ray-frame" or
    "direction-cosines" carries the incidences to nodes without data.
    Messages name a sample as "samples line K", K its index.
    """
    block = SampleBlock(theta_in, phi_in, theta_s, phi_s, value, polar_name=_polar(frame),
                        azimuth_name=_azimuth(frame), frame=frame, quantity=quantity)
    return call_for_json(lib().korvalin_make_measured, block.reference(),
                         encoded(extend or "none"), encoded(folder), int(bool(replace)))


def fit(theta_in: npt.ArrayLike, phi_in: npt.ArrayLike, theta_s: npt.ArrayLike,
        phi_s: npt.ArrayLike, value: npt.ArrayLike, *, model: str = "gaussian",
        frame: str = "surface", quantity: str = "intensity", floor: bool = False,
        loss: Optional[str] = None, fitted_model: Optional[PathText] = None) -> dict:
    """``korvalin fit --json`` of samples in arrays (laid out as for
    :func:`make_measured`): MODEL "gaussian", "elliptical" or "abg", a
    constant FLOOR, the robust LOSS ("soft-l1", the default; "cauchy";
    "none"). The fitted model is written to FITTED_MODEL when given, for
    ``make(folder, "fitted", from_fit=FITTED_MODEL)``.
    """
    block = SampleBlock(theta_in, phi_in, theta_s, phi_s, value, polar_name=_polar(frame),
                        azimuth_name=_azimuth(frame), frame=frame, quantity=quantity)
    return call_for_json(lib().korvalin_fit, block.reference(), encoded(model), int(bool(floor)),
                         encoded(loss) if loss else None,
                         encoded(fitted_model) if fitted_model else None)


def _polar(frame: str) -> str:
    return "polar" if frame == "ray" else "theta_s"


def _azimuth(frame: str) -> str:
    return "azimuth" if frame == "ray" else "phi_s"
