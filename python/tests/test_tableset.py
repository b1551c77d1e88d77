"""A set opened as one snapshot: its nodes, tables and record, and the calls it refuses."""
from __future__ import annotations

import os
import subprocess
import sys

import numpy as np
import pytest

import korvalin


def test_nodes_tables_and_record(elliptical):
    nodes = elliptical.nodes
    assert nodes["table"][[0, 6, 7, 34]].tolist() == [101, 107, 201, 507]
    assert nodes["theta_in"][34] == 20.0 and nodes["phi_in"][34] == 90.0
    polar = elliptical.polar_quantiles(304)
    assert polar.shape == (101,) and np.all(np.diff(polar) >= 0) and 0 < polar[100] < 86
    azimuth = elliptical.azimuth_quantiles(304)
    assert azimuth.shape == (86, 361) and azimuth.dtype == np.float32
    assert np.all(np.diff(azimuth, axis=1) >= 0)
    record = {entry["key"]: entry["value"] for entry in elliptical.record["entries"]}
    assert record["model"] == "elliptical" and record["option --fwhm-b"] == "5"
    # An analytic model keeps no transmittance in its record.
    assert np.isnan(elliptical.transmittance).all()


def test_snapshot_outlives_the_folder(elliptical_folder, tmp_path):
    """What was read at open stays, whatever happens to the folder after."""
    copy = tmp_path / "copy"
    korvalin.make(copy, "gaussian", fwhm=10)
    tables = korvalin.TableSet.open(copy)
    before = tables.polar_quantiles(101)
    korvalin.make(copy, "gaussian", fwhm=30, replace=True)
    assert np.array_equal(tables.polar_quantiles(101), before)
    assert not np.array_equal(korvalin.TableSet.open(copy).polar_quantiles(101), before)


@pytest.mark.parametrize("call, status, words", [
    (lambda t: t.polar_quantiles(108), 1, "108"),
    (lambda t: t.azimuth_quantiles(600), 1, "600"),
    (lambda t: t.sample(np.nan, 0, 10, library="x"), 1, "theta_in"),
    (lambda t: t.sample(0, 0, -1, library="x"), 1, "n -1"),
    (lambda t: t.sample(0, 0, 10, library="x", threads=0), 1, "threads"),
    (lambda t: t.sample(0, 0, 10, library="no-such-library.so"), 2, "no-such-library.so"),
    (lambda t: t.fidelity("nothing"), 2, "nothing"),
    (lambda t: t.trace([1, 2, 3], library="x"), 1, r"shape \(1, 3\)"),
])
def test_refused_calls(elliptical, call, status, words):
    with pytest.raises(korvalin.Error, match=words) as raised:
        call(elliptical)
    assert raised.value.status == status


def test_closed_set_is_refused(elliptical_folder):
    tables = korvalin.TableSet.open(elliptical_folder)
    tables.close()
    tables.close()  # closing twice does nothing
    with pytest.raises(korvalin.Error, match="closed") as raised:
        tables.polar_quantiles(101)
    assert raised.value.status == 1


@pytest.mark.parametrize("name, words", [
    ("no-such-set", "no-such-set"),
    ("file.txt", "file.txt"),
])
def test_open_refuses_what_is_not_a_set(tmp_path, name, words):
    (tmp_path / "file.txt").write_text("not a set")
    with pytest.raises(korvalin.Error, match=words) as raised:
        korvalin.TableSet.open(tmp_path / name)
    assert raised.value.status == 2


def test_damaged_table_is_named(elliptical_folder, tmp_path):
    import shutil
    copy = tmp_path / "damaged"
    shutil.copytree(elliptical_folder, copy)
    table = next((copy / "QVX").glob("*203.bin"))
    table.write_bytes(table.read_bytes()[:1000])
    with pytest.raises(korvalin.Error, match="203"):
        korvalin.TableSet.open(copy)


def test_library_variable_names_a_missing_library(tmp_path):
    missing = tmp_path / "nothing.so"
    script = "import korvalin\ntry:\n korvalin.version()\nexcept korvalin.Error as e:\n print(e)\n"
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                            env={**os.environ, "KORVALIN_API_LIBRARY": str(missing)}, check=True)
    assert str(missing) in result.stdout and "KORVALIN_API_LIBRARY" in result.stdout


def test_set_from_an_xml_bsdf_keeps_each_nodes_transmittance(tmp_path):
    from pathlib import Path
    xml = Path(__file__).resolve().parents[2] / "examples" / "bsdf-xml" / "clear-glass-klems.xml"
    made = korvalin.make(tmp_path / "glass", "bsdf-xml", xml=xml)
    assert made["model"] == "bsdf-xml"
    assert any("Transmission Front" in note for note in made["notes"])
    with korvalin.TableSet.open(tmp_path / "glass") as glass:
        tau = glass.transmittance
        record = {e["key"]: e["value"] for e in glass.record["entries"]}
    assert np.all(np.isfinite(tau))
    assert tau[0] == float(record["transmittance 101"]) and tau[34] == float(record["transmittance 507"])
    assert 0.89 < tau.min() <= tau.max() < 0.90


def test_option_values_are_quoted_for_the_option_reader(tmp_path):
    assert korvalin.model_options("fitted", from_fit="a b") == "--model fitted --from-fit 'a b'"
    assert korvalin.model_options("fitted", from_fit="it's") == '--model fitted --from-fit "it\'s"'
    assert korvalin.model_options("gaussian", fwhm=0.1 + 0.2, plus_floor=True, loss=None) == \
        "--model gaussian --fwhm 0.30000000000000004 --plus-floor"
    with pytest.raises(korvalin.Error, match="cannot hold") as raised:
        korvalin.make(tmp_path / "set", "fitted", from_fit="a'b\"c`d")
    assert raised.value.status == 1
