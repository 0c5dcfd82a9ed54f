#!/usr/bin/env python3
"""Prints the build targets that hold the test cases a CTest regex selects.

Usage: scripts/test_targets.py REGEX

A sanitizer run that takes only some suites needs only the test programs
that hold them, and the program itself (the end-to-end cases start it):
building the other test programs would cost a third of the whole check for
nothing. The programs are found from the sources, so a suite added anywhere
is built as soon as the regex names it:

  TEST(Suite, Case), TEST_F, TEST_P, TYPED_TEST...  ->  "Suite.Case"
  INSTANTIATE_TEST_SUITE_P(Prefix, Suite, ...)      ->  "Prefix/Suite.Case"

A test source in tests/<folder>/ belongs to the program test_<folder> with
'/' as '_', as tests/CMakeLists.txt names them.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TESTS = ROOT / "tests"
# Folders whose sources are no test program of their own.
SKIP = {"common", "fuzz"}

TEST_MACRO = re.compile(r"^\s*(?:TYPED_)?TEST(?:_F|_P)?\(\s*(\w+)\s*,", re.M)
INSTANTIATE = re.compile(
    r"^\s*INSTANTIATE_(?:TYPED_)?TEST_(?:SUITE|CASE)_P\(\s*(\w+)\s*,\s*(\w+)", re.M)


def program_of(path):
    folder = path.parent.relative_to(TESTS)
    parts = folder.parts
    if not parts or parts[0] in SKIP or "bench" in parts or "fixtures" in parts:
        return None
    return "test_" + "_".join(parts)


def main():
    if len(sys.argv) != 2:
        print("usage: test_targets.py REGEX", file=sys.stderr)
        return 2
    selected = re.compile(sys.argv[1])
    targets = set()
    for path in sorted(TESTS.rglob("*.cpp")):
        program = program_of(path)
        if program is None:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        names = {suite + "." for suite in TEST_MACRO.findall(text)}
        names |= {prefix + "/" + suite + "." for prefix, suite in INSTANTIATE.findall(text)}
        if any(selected.search(name) for name in names):
            targets.add(program)
    if not targets:
        print("test_targets: no test source holds a suite of " + sys.argv[1], file=sys.stderr)
        return 1
    print("\n".join(["quorvel"] + sorted(targets)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
