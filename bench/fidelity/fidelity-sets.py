#!/usr/bin/env python3
"""`tables make` and `tables fidelity` on the abg model and on XML BSDF files, side by side.

Each command runs as a child of this script; its CPU time (user + system) and
its peak resident memory come from the kernel's account of the child
(os.wait4), so nothing else running on the machine is counted. The figure is
the ratio of each set's CPU time to the abg set's, taken in the same run.

  fidelity-sets.py [--build DIR] [--work DIR] [--before KORVALIN] [--every-block]

--before runs the fidelity of the abg set with another build of the tool too
(the commit before a change), for the ratio after / before. --every-block
measures the fidelity of every transmission block of every XML file in the
shared samples folder, with and without --symmetrize, instead of the three
named sets.
"""

import argparse
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

ABG = ["--model", "abg", "--A", "0.5", "--B", "1e-4", "--g", "2.5"]
XML_FOLDER = os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "bsdf-xml")


def run_child(command, output_path):
    """Runs a command with its output in a file: (exit status, CPU seconds, peak MB)."""
    with open(output_path, "w") as output:
        child = subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    # ru_maxrss is in kilobytes on Linux.
    return child.returncode, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def xml_model(path, block=None, symmetrize=False):
    options = ["--model", "bsdf-xml", "--xml", path]
    if block:
        options += ["--block", block]
    if symmetrize:
        options.append("--symmetrize")
    return options


def transmission_blocks(path):
    """The WavelengthDataDirection of every transmission block of a file, once each."""
    blocks = []
    for element in ElementTree.parse(path).iter():
        if element.tag.split("}")[-1] == "WavelengthDataDirection":
            text = (element.text or "").strip()
            if text.startswith("Transmission") and text not in blocks:
                blocks.append(text)
    return blocks


def measure(tool, work, name, model, make=True):
    """make (unless the set is there) and fidelity of one set: a row of figures."""
    folder = os.path.join(work, "".join(c if c.isalnum() or c in "-." else "_" for c in name))
    row = {"set": name}
    if make:
        status, cpu, peak = run_child([tool, "tables", "make", *model, "--tables", folder,
                                       "--replace", "--quiet"], folder + "-make.txt")
        row["make"] = (status, cpu, peak)
        if status != 0:
            return row
    row["fidelity"] = run_child([tool, "tables", "fidelity", folder, *model, "--quiet"],
                                folder + "-fidelity.txt")
    return row


def print_rows(rows, base):
    print(f"{'set':<58} {'make CPU s':>10} {'x abg':>6} {'MB':>6}   "
          f"{'fidelity CPU s':>14} {'x abg':>6} {'MB':>6}")
    for row in rows:
        cells = []
        for step in ("make", "fidelity"):
            if step not in row:
                cells.append(f"{'':>10} {'':>6} {'':>6}" if step == "make" else "")
                continue
            status, cpu, peak = row[step]
            ratio = cpu / base[step] if base.get(step) else float("nan")
            failed = "" if status in (0, 2) else f" (exit {status})"
            width = 10 if step == "make" else 14
            cells.append(f"{cpu:>{width}.1f} {ratio:>6.2f} {peak:>6.0f}{failed}")
        print(f"{row['set']:<58} {cells[0]}   {cells[1]}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--work", default="/tmp/korvalin-fidelity-bench")
    parser.add_argument("--before", help="another korvalin, for the abg fidelity before a change")
    parser.add_argument("--xml-folder", default=XML_FOLDER)
    parser.add_argument("--every-block", action="store_true")
    args = parser.parse_args()
    tool = os.path.join(args.build, "tools", "korvalin", "korvalin")
    os.makedirs(args.work, exist_ok=True)
    xml = lambda name: os.path.join(args.xml_folder, name)

    rows = [measure(tool, args.work, "abg 0.5 / 1e-4 / 2.5", ABG)]
    base = {step: rows[0][step][1] for step in ("make", "fidelity") if step in rows[0]}
    if args.before:
        before = measure(args.before, args.work, "abg 0.5 / 1e-4 / 2.5", ABG, make=False)
        base["before"] = before["fidelity"][1]
        before["set"] = "abg 0.5 / 1e-4 / 2.5, fidelity by --before"
        rows.append(before)
    if args.every_block:
        for name in sorted(os.listdir(args.xml_folder)):
            if not name.endswith(".xml"):
                continue
            for block in transmission_blocks(xml(name)):
                for symmetrize in (False, True):
                    label = f"{name} {block}{' --symmetrize' if symmetrize else ''}"
                    rows.append(measure(tool, args.work, label,
                                        xml_model(xml(name), block, symmetrize)))
    else:
        rows.append(measure(tool, args.work, "DiffuseGlass Klems",
                            xml_model(xml("pyradiance_DiffuseGlass_klems_window.xml"))))
        rows.append(measure(tool, args.work, "tensor tree t3 (Transmission Back), --symmetrize",
                            xml_model(xml("pyradiance_t3_tt3.xml"), "Transmission Back", True)))
        rows.append(measure(tool, args.work, "ven45 Klems, --symmetrize",
                            xml_model(xml("pyradiance_ven45_klems_window.xml"), symmetrize=True)))
    print_rows(rows, base)
    return 0


if __name__ == "__main__":
    sys.exit(main())
