#!/usr/bin/env python3
"""Holds the README, docs/*.md and the Windows quick start to what the tools print.

Each fenced block of a Markdown page says what it is in its info string
(docs/contributing.md, "Quoted output"):

  console  a session: lines starting with "$ " are commands (a line ending in
           a backslash continues on the next), the lines after each are what
           it prints. The commands are run and their output compared.
  sh       commands to type, with no output in them.
  text     a file or a format as a person writes it, not a program's output.

A page's console commands run in order, in one fresh folder of its own, as a
user following the page would run them: `korvalin` is the built tool, and
`build/` and `examples/` are the build and the repository's examples. Standard
output and standard error are compared together. In the expected output:

  a line "..."   stands for any number of lines, none included;
  "…"            stands for a figure of this machine (a speed, a time, a
                 temporary folder's name): any text within the line.

A command exits with status 0 unless its last line ends with the comment
"# exit status N". Text in double quotes in the prose of a page, and in the
quick start, must be what a tool prints: found in the output of some command
run here or, when it holds no digit, in the tools' sources.

  quoted_output.py --source DIR --build DIR --work DIR PAGE...   run and compare
  quoted_output.py --source DIR --blocks-only PAGE...            check the blocks only

Exit status 0 when everything matches, 1 with every difference listed.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import time

ELISION = "..."
MACHINE_FIGURE = "\u2026"
BLOCK_KINDS = ("console", "sh", "text")
PROMPT = "$ "
EXIT_STATUS_COMMENT = re.compile(r"#\s*exit status (\d+)\s*$")
# What a line of an `sh` block may start with: a program a reader types, or a
# usage synopsis's continuation ("[--option ...]", "| --other ...", "--option").
SH_PROGRAMS = ("korvalin", "korvalin.exe", "bash", "cmake", "ctest", "wine", "python3",
               "pip", "mkdir", "cd", "cp", "git")
SH_CONTINUATION = re.compile(r"^\s+(\[|\||--)")
COMMAND_TIMEOUT_S = 900


class Block:
    def __init__(self, page, line, kind, lines, steps_of=None):
        self.page = page
        self.line = line
        self.kind = kind
        self.lines = lines
        self.steps_of = steps_of

    def where(self, offset=0):
        return f"{self.page}:{self.line + 1 + offset}"


class Command:
    """One "$ " command of a console block and the output it should print."""

    def __init__(self, block, offset, text, expected):
        self.block = block
        self.offset = offset
        self.text = text
        self.expected = expected
        match = EXIT_STATUS_COMMENT.search(text)
        self.exit_status = int(match.group(1)) if match else 0


def fenced_blocks(page, text):
    """The fenced blocks of a Markdown page and the prose between them."""
    blocks, prose = [], []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        opening = re.match(r"^(\s*)```(.*)$", lines[i])
        if not opening:
            prose.append(lines[i])
            i += 1
            continue
        indent, info = len(opening.group(1)), opening.group(2).strip()
        start, body = i, []
        i += 1
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append(lines[i][indent:] if lines[i][:indent].strip() == "" else lines[i].lstrip())
            i += 1
        marker = re.match(r"^\s*<!-- the steps of (\S+) -->\s*$", lines[start - 1]) \
            if start > 0 else None
        blocks.append(Block(page, start, info, body, marker.group(1) if marker else None))
        prose.append("")
        i += 1
    return blocks, "\n".join(prose)


def block_problems(block):
    """Why a block breaks the convention, or nothing."""
    if block.kind not in BLOCK_KINDS:
        shown = f"'{block.kind}'" if block.kind else "no kind"
        return [f"{block.where()}: a fenced block with {shown}: give it console (output and "
                f"the command that prints it), sh (commands only) or text (a file as a person "
                f"writes it)"]
    if block.kind == "console":
        if not block.lines or not block.lines[0].startswith(PROMPT):
            return [f"{block.where(1)}: a console block starts with the command "
                    f"(\"$ korvalin ...\") that prints what follows"]
        return []
    if block.kind == "sh":
        return sh_problems(block)
    return []


def sh_problems(block):
    """Lines of an `sh` block that do not read as commands: output quoted untied."""
    problems = []
    continued, heredoc = False, None
    for offset, line in enumerate(block.lines, start=1):
        stripped = line.strip()
        if heredoc is not None:
            if stripped == heredoc:
                heredoc = None
            continue
        starts_command = (continued or not stripped or stripped.startswith("#") or
                          SH_CONTINUATION.match(line) or
                          stripped.split()[0] in SH_PROGRAMS or "/" in stripped.split()[0])
        if not starts_command:
            problems.append(f"{block.where(offset)}: \"{stripped}\" in an sh block reads as "
                            f"output: quote output in a console block under the command "
                            f"that prints it")
        here = re.search(r"<<-?\s*'?(\w+)'?", line)
        if here:
            heredoc = here.group(1)
        continued = line.rstrip().endswith("\\")
    return problems


def console_commands(block):
    commands, i = [], 0
    lines = block.lines
    while i < len(lines):
        offset = i + 1
        text = lines[i][len(PROMPT):]
        while text.endswith("\\") and i + 1 < len(lines):
            i += 1
            text = text + "\n" + lines[i]
        i += 1
        expected = []
        while i < len(lines) and not lines[i].startswith(PROMPT):
            expected.append(lines[i])
            i += 1
        commands.append(Command(block, offset, text, expected))
    return commands


def line_pattern(line):
    """A quoted line as a regular expression: each "…" stands for a figure."""
    figures = [re.escape(piece) for piece in line.rstrip().split(MACHINE_FIGURE)]
    return re.compile(r".+?".join(figures))


def first_difference(expected, printed):
    """None when the printed lines match the quote, else (quoted line, printed line).

    A quoted "..." line takes any number of printed lines: every choice is
    tried. The difference shown is the one reached furthest into the quote.
    """
    patterns = [None if line.strip() == ELISION else line_pattern(line) for line in expected]
    furthest = [(-1, -1)]
    failed = set()

    def matches(e, p):
        if e == len(patterns):
            if p < len(printed) and (e, p) > furthest[0]:
                furthest[0] = (e, p)
            return p == len(printed)
        if (e, p) in failed:
            return False
        if patterns[e] is None:
            found = any(matches(e + 1, q) for q in range(p, len(printed) + 1))
        else:
            found = p < len(printed) and patterns[e].fullmatch(printed[p]) is not None and \
                matches(e + 1, p + 1)
            if not found and (e, p) > furthest[0]:
                furthest[0] = (e, p)
        if not found:
            failed.add((e, p))
        return found

    if matches(0, 0):
        return None
    e, p = furthest[0]
    if e < 0:
        return (expected[0].rstrip(), "(nothing)")
    if e == len(expected):
        return ("(the end of the quote)", printed[p])
    return (expected[e].rstrip(), printed[p] if p < len(printed) else "(the end of the output)")


def normalised_output(raw):
    text = raw.decode("utf-8", errors="replace").replace("\r\n", "\n")
    lines = [line.rstrip() for line in text.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return "".join(line + "\n" for line in lines)


def page_folder_name(page):
    return re.sub(r"[^A-Za-z0-9]+", "-", page).strip("-")


def prepare_folder(folder, source, build):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    os.symlink(os.path.abspath(build), os.path.join(folder, "build"))
    os.symlink(os.path.join(os.path.abspath(source), "examples"),
               os.path.join(folder, "examples"))


def run_page(commands, folder, build):
    """Runs a page's commands in order; returns (command, status, output) for each."""
    env = dict(os.environ)
    env["PATH"] = os.path.join(os.path.abspath(build), "tools", "korvalin") + os.pathsep + env["PATH"]
    env["LC_ALL"] = "C.UTF-8"
    env.pop("TERM", None)
    results, start = [], time.monotonic()
    for command in commands:
        finished = subprocess.run(["bash", "-c", "set -o pipefail\n" + command.text], cwd=folder,
                                  env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=COMMAND_TIMEOUT_S)
        results.append((command, finished.returncode, normalised_output(finished.stdout)))
    return results, time.monotonic() - start


def output_problems(command, status, output):
    problems = []
    shown = command.text.replace("\n", " ")
    if status != command.exit_status:
        problems.append(f"{command.block.where(command.offset)}: `{shown}` exited with status "
                        f"{status}, the page expects {command.exit_status}:\n{output}")
    difference = first_difference(command.expected, output.split("\n")[:-1])
    if difference:
        problems.append(f"{command.block.where(command.offset)}: `{shown}` prints something "
                        f"else than the page quotes (a line \"...\" stands for any lines, "
                        f"\"…\" for any text within a line):\n"
                        f"  quoted:  {difference[0]}\n  printed: {difference[1]}\n"
                        f"all it printed:\n{output}")
    return problems


def plain_text_prose(text):
    """A plain-text page without its command lines (lines that start with a program)."""
    return "\n".join(line for line in text.split("\n")
                     if not line.split() or line.split()[0] not in SH_PROGRAMS)


def quoted_phrases(prose):
    """Text in double quotes in a page's prose, outside code spans."""
    without_code = re.sub(r"`[^`]*`", "", prose)
    joined = re.sub(r"\s+", " ", without_code)
    return re.findall(r"\"([^\"]+)\"", joined)


def source_text(source):
    texts = []
    for folder in ("src", "tools", "loader", "scripts"):
        for root, _, files in os.walk(os.path.join(source, folder)):
            for name in files:
                if name.endswith((".cpp", ".h", ".sh")):
                    with open(os.path.join(root, name), encoding="utf-8") as file:
                        texts.append(file.read())
    # A message split over adjacent string literals reads as one.
    return re.sub(r'"\s*\n\s*"', "", "\n".join(texts))


def phrase_problems(page, phrases, printed, sources):
    """Phrases in quotes that neither a command run here nor the tools' sources print."""
    squeezed = re.sub(r"\s+", " ", printed)
    problems = []
    for phrase in phrases:
        for part in re.split(re.escape(ELISION) + "|" + MACHINE_FIGURE, phrase):
            part = re.sub(r"\s+", " ", part).strip(" ,;:")
            if not part or part in squeezed:
                continue
            if not re.search(r"\d", part) and part in sources:
                continue
            problems.append(f"{page}: \"{phrase}\" is quoted but no command run by the docs "
                            f"prints \"{part}\"" +
                            ("" if re.search(r"\d", part) else ", nor do the tools' sources"))
    return problems


def script_commands(text):
    """A script's text as one line of words, with simple assignments (name=value) expanded."""
    text = re.sub(r"\\\n", " ", text)
    for name, value in re.findall(r"^([A-Za-z_]\w*)=(\S+)$", text, flags=re.M):
        value = value.strip("\"'")
        text = text.replace(f'"${name}"', value).replace(f"${name}", value)
    return re.sub(r"\s+", " ", text)


def steps_problems(source, blocks):
    """Console blocks marked as a script's steps whose commands the script no longer runs."""
    problems = []
    for block in blocks:
        if block.kind != "console" or not block.steps_of:
            continue
        with open(os.path.join(source, block.steps_of), encoding="utf-8") as file:
            script = script_commands(file.read())
        for command in console_commands(block):
            words = re.sub(r"\s+", " ", command.text.replace("\\\n", " "))
            words = re.sub(r"^korvalin ", "build/tools/korvalin/korvalin ", words)
            if words not in script:
                problems.append(f"{block.where(command.offset)}: `{words}` is quoted as a step "
                                f"of {block.steps_of}, which does not run it")
    return problems


def text_block_problems(blocks, printed):
    """Text blocks holding a line that a command prints: output quoted as a file."""
    printed_lines = {line.strip() for line in printed.split("\n") if len(line.strip()) >= 20}
    problems = []
    for block in blocks:
        if block.kind != "text":
            continue
        for offset, line in enumerate(block.lines, start=1):
            if line.strip() in printed_lines:
                problems.append(f"{block.where(offset)}: \"{line.strip()}\" is what a command "
                                f"prints: quote it in a console block under that command")
                break
    return problems


def read_page(source, page):
    with open(os.path.join(source, page), encoding="utf-8") as file:
        return file.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--source", required=True)
    parser.add_argument("--build")
    parser.add_argument("--work")
    parser.add_argument("--blocks-only", action="store_true")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("pages", nargs="+", help="paths relative to --source")
    arguments = parser.parse_args()

    problems, commands, phrases, text_blocks = [], {}, {}, {}
    for page in arguments.pages:
        text = read_page(arguments.source, page)
        if page.endswith(".md"):
            blocks, prose = fenced_blocks(page, text)
        else:
            blocks, prose = [], plain_text_prose(text)
        for block in blocks:
            problems += block_problems(block)
        problems += steps_problems(arguments.source, blocks)
        commands[page] = [command for block in blocks if block.kind == "console" and
                          not block_problems(block) for command in console_commands(block)]
        phrases[page] = quoted_phrases(prose)
        text_blocks[page] = [block for block in blocks if block.kind == "text"]

    if not arguments.blocks_only:
        if not arguments.build or not arguments.work:
            parser.error("--build and --work are needed to run the commands")
        runs = {}
        with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
            for page, page_commands in commands.items():
                if page_commands:
                    folder = os.path.join(arguments.work, page_folder_name(page))
                    prepare_folder(folder, arguments.source, arguments.build)
                    runs[page] = pool.submit(run_page, page_commands, folder, arguments.build)
        printed = []
        for page, run in runs.items():
            results, seconds = run.result()
            print(f"{page}: {len(results)} commands in {seconds:.1f} s")
            for command, status, output in results:
                problems += output_problems(command, status, output)
                printed.append(output)
        sources = source_text(arguments.source)
        for page in arguments.pages:
            problems += phrase_problems(page, phrases[page], "\n".join(printed), sources)
            problems += text_block_problems(text_blocks[page], "\n".join(printed))

    for problem in problems:
        print(problem + "\n")
    count = sum(len(page_commands) for page_commands in commands.values())
    print(f"{len(arguments.pages)} pages, {count} commands"
          f"{'' if arguments.blocks_only else ' run'}: "
          f"{len(problems)} {'difference' if len(problems) == 1 else 'differences'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
