#!/usr/bin/env python3
"""The docs' checker itself: it must refuse a drifted quote, an untied block and
a wrong exit status, and accept elisions and machine figures where they stand."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quoted_output  # noqa: E402

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quoted_output.py")


class FirstDifference(unittest.TestCase):
    CASES = [
        # (quoted lines, printed lines, the quoted line that differs or None)
        (["a", "b"], ["a", "b"], None),
        (["a", "b"], ["a", "c"], "b"),
        (["a"], ["a", "b"], "(the end of the quote)"),
        (["a", "b"], ["a"], "b"),
        (["...", "c"], ["a", "b", "c"], None),
        (["a", "...", "c"], ["a", "c"], None),
        (["a", "..."], ["a", "b", "c"], None),
        (["a", "...", "d"], ["a", "b", "c"], "d"),
        (["...", "x", "...", "x"], ["x", "y", "x"], None),
        (["...", "x", "...", "x"], ["x", "y"], "x"),
        (["speed … M/s"], ["speed 9.80 M/s"], None),
        (["speed … M/s"], ["speed  M/s"], "speed … M/s"),
        (["mean 7.244 …"], ["mean 7.245 s"], "mean 7.244 …"),
        (["  ..."], ["anything"], None),
        (["a  "], ["a"], None),
    ]

    def test_cases(self):
        for quoted, printed, differs in self.CASES:
            with self.subTest(quoted=quoted, printed=printed):
                difference = quoted_output.first_difference(quoted, printed)
                self.assertEqual(difference[0] if difference else None, differs)


class Blocks(unittest.TestCase):
    CASES = [
        # (block's kind, lines, whether it breaks the convention)
        ("console", ["$ echo a", "a"], False),
        ("console", ["a", "$ echo a"], True),
        ("", ["$ echo a"], True),
        ("bash", ["echo a"], True),
        ("text", ["anything at all"], False),
        ("sh", ["korvalin trace --lib PATH", "               [--rays N]"], False),
        ("sh", ["korvalin trace --lib PATH \\", "    --rays 10"], False),
        ("sh", ["python3 - <<'EOF'", "print(1)", "EOF"], False),
        ("sh", ["korvalin tables check set", "set: 0 errors, 0 warnings"], True),
        ("sh", ["  tables drawn                  101 100.00%"], True),
    ]

    def test_cases(self):
        for kind, lines, breaks in self.CASES:
            with self.subTest(kind=kind, lines=lines):
                block = quoted_output.Block("page.md", 0, kind, lines)
                self.assertEqual(bool(quoted_output.block_problems(block)), breaks)

    def test_fences_and_prose_are_told_apart(self):
        text = "Intro \"a\".\n\n```console\n$ echo \"b\"\nb\n```\n\n    ```sh\n    ls\n    ```\n"
        blocks, prose = quoted_output.fenced_blocks("page.md", text)
        self.assertEqual([(b.kind, b.lines) for b in blocks],
                         [("console", ["$ echo \"b\"", "b"]), ("sh", ["ls"])])
        self.assertEqual(quoted_output.quoted_phrases(prose), ["a"])


class WholeRun(unittest.TestCase):
    """The checker run on a page of its own, as ctest runs it on the docs."""

    def run_checker(self, page, script=""):
        with tempfile.TemporaryDirectory() as folder:
            source, build = os.path.join(folder, "source"), os.path.join(folder, "build")
            for path in ("examples", "scripts", "tools"):
                os.makedirs(os.path.join(source, path))
            os.makedirs(build)
            with open(os.path.join(source, "scripts", "job.sh"), "w", encoding="utf-8") as file:
                file.write(script)
            with open(os.path.join(source, "tools", "Message.h"), "w", encoding="utf-8") as file:
                file.write('constexpr char message[] = "the set "\n    "is sound";\n')
            with open(os.path.join(source, "page.md"), "w", encoding="utf-8") as file:
                file.write(textwrap.dedent(page))
            return subprocess.run([sys.executable, CHECKER, "--source", source, "--build", build,
                                   "--work", os.path.join(folder, "work"), "page.md"],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT).returncode

    PAGES = [
        # (what the page holds, its text, the checker's exit status)
        ("output as printed", """
            ```console
            $ printf 'one\\ntwo 3.5 s\\nthree\\n'
            one
            two … s
            ...
            ```
            """, 0),
        ("a drifted figure", """
            ```console
            $ printf 'mean 7.244\\n'
            mean 7.245
            ```
            """, 1),
        ("a line the command no longer prints", """
            ```console
            $ printf 'a\\n'
            a
            b
            ```
            """, 1),
        ("standard error beside standard output", """
            ```console
            $ echo warning >&2; echo done
            warning
            done
            ```
            """, 0),
        ("a failure the page does not show", """
            ```console
            $ echo refused; exit 1
            refused
            ```
            """, 1),
        ("a failure the page shows", """
            ```console
            $ echo refused; exit 1   # exit status 1
            refused
            ```
            """, 0),
        ("state carried from block to block", """
            ```console
            $ echo kept > file
            ```

            ```console
            $ cat file
            kept
            ```
            """, 0),
        ("output quoted outside any command", """
            ```
            passed: every incidence
            ```
            """, 1),
        ("a quoted phrase some command prints", """
            It ends with "two words".

            ```console
            $ echo two words
            two words
            ```
            """, 0),
        ("output quoted as a file", """
            ```text
            transmittance 101: 0.8974
            ```

            ```console
            $ echo transmittance 101: 0.8974
            transmittance 101: 0.8974
            ```
            """, 1),
        ("a file the page writes by hand", """
            ```text
            directory tables and other words
            ```
            """, 0),
        ("a quoted phrase from the sources", 'It says "the set is sound".\n', 0),
        ("a quoted phrase nothing prints", 'It says "the set is fine".\n', 1),
        ("a quoted figure nothing prints", 'It says "0.40%".\n', 1),
    ]

    def test_pages(self):
        for what, page, status in self.PAGES:
            with self.subTest(what):
                self.assertEqual(self.run_checker(page), status)

    def test_steps_of_a_script(self):
        page = """
            <!-- the steps of scripts/job.sh -->
            ```console
            $ echo first
            first
            ```
            """
        for script, status in [('echo="echo"\n"$echo" first\n', 0), ("echo second\n", 1)]:
            with self.subTest(script=script):
                self.assertEqual(self.run_checker(page, script), status)


if __name__ == "__main__":
    unittest.main()
