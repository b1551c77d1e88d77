"""What the tests share: the libraries they call and a set made once."""
from __future__ import annotations

import os
from pathlib import Path

import pytest

import korvalin

ELLIPTICAL = {"fwhm_a": 20, "fwhm_b": 5}


def _library(variable: str) -> str:
    path = os.environ.get(variable)
    if not path:
        pytest.fail(f"{variable} must name a library (scripts/test.sh python sets it)")
    return path


@pytest.fixture(scope="session")
def scatter_library() -> str:
    """The scattering library the host loads."""
    return _library("KORVALIN_SCATTER_LIBRARY")


@pytest.fixture(scope="session")
def refusing_library() -> str:
    """A module with both entry points that refuses every call."""
    return _library("KORVALIN_REFUSING_LIBRARY")


@pytest.fixture(scope="session")
def elliptical_folder(tmp_path_factory: pytest.TempPathFactory) -> Path:
    folder = tmp_path_factory.mktemp("sets") / "elliptical"
    korvalin.make(folder, "elliptical", **ELLIPTICAL)
    return folder


@pytest.fixture
def elliptical(elliptical_folder: Path):
    with korvalin.TableSet.open(elliptical_folder) as tables:
        yield tables
