#!/usr/bin/env python3
# The folder order of Src/ and its check: prints the include graph between
# folders (sources and tests) and fails on any include that goes up the order
# and is not one of the known ones listed in scripts/layers_known_up.txt.
# Usage: scripts/check_layers.py [--graph] [--write-known]
#   --graph        also print the folder graph (UP marks an upward edge)
#   --write-known  rewrite the list of known upward includes from the tree
import os
import re
import sys

# Bottom to top. A folder may include its own headers and those of the folders
# before it. A sub-folder not listed takes the place of its nearest listed
# parent; a folder with sources that has no place at all fails the check.
ORDER = [
    "platform",
    "base",
    "object",
    "files",
    "files/folders",
    "files/pref",
    "files/env",
    "gol/core",
    "gol/buffer",
    "gol/cl",
    "gol/tex",
    "gol/fbo",
    "gol/shader",
    "gol",
    "math",
    "draw",
    "video",
    "image/convert",
    "image",
    "image/format_3d",
    "video/stream",
    "capture",
    "video/texture",
    "sound",
    "bdd",
    "bdd/object",
    "bdd/geometry",
    "bdd/image",
    "bdd/image/gradient",
    "bdd/simulation",
    "bdd/point",
    "bdd/multitouch",
    "bdd/curve",
    "bdd/gl",
    "bdd/deformer",
    "bdd/sound",
    "bdd/hardware",
    "net",
    "lua",
    "render",
    "tree",
    "ui",
    "device",
    "tracking",
    "app",
]

# Headers a folder may include although they sit above it: the platform layer
# uses the plain integer and string types of the base folder and nothing else.
ALLOWED = {
    ("platform", "base/types.h"),
}

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
KNOWN_FILE = os.path.join(ROOT, "scripts", "layers_known_up.txt")
# "name" and <name>: a header of the tree named with angle brackets is found
# through the include path (Src/, tests/) all the same.
INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)')


def folder_rank(folder):
    """Rank of a folder (relative to Src/ or tests/), or None when it has no place."""
    f = folder
    while True:
        if f in ORDER:
            return ORDER.index(f)
        if "/" not in f:
            break
        f = f.rsplit("/", 1)[0]
    if folder in (".", ""):
        return len(ORDER)  # main.cpp sits on top of everything
    return None


def source_files():
    for top in ("Src", "tests"):
        for d, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".h", ".hpp", ".inc")):
                    yield top, os.path.join(d, name)


def resolve(path, included, angle=False):
    """The file an include names: beside the includer first (not for <name>),
    then Src/, then tests/; None for a header from outside the tree."""
    bases = [os.path.join(ROOT, "Src"), os.path.join(ROOT, "tests")]
    if not angle:
        bases.insert(0, os.path.dirname(path))
    for base in bases:
        cand = os.path.normpath(os.path.join(base, included))
        if os.path.isfile(cand):
            return cand
    return None


def folder_of(path):
    """(top, folder) of a file of the tree: top is Src or tests."""
    rel = os.path.relpath(path, ROOT)
    parts = rel.split(os.sep)
    return parts[0], "/".join(parts[1:-1]) or "."


def main():
    args = sys.argv[1:]
    edges = {}
    upward = []
    unplaced = set()
    for top, path in source_files():
        _, folder = folder_of(path)
        if top == "tests" and folder == "common":
            # test helpers shared by every test folder
            continue
        src_rank = folder_rank(folder)
        if src_rank is None:
            unplaced.add(f"{top}/{folder}")
            continue
        with open(path, errors="replace") as fh:
            for line in fh:
                m = INCLUDE.match(line)
                if not m:
                    continue
                if m.group(1) is not None:
                    target = resolve(path, m.group(1))
                else:
                    target = resolve(path, m.group(2), angle=True)
                if target is None:
                    continue
                ttop, tfolder = folder_of(target)
                if ttop == "tests" and tfolder == "common":
                    continue
                if ttop not in ("Src", "tests") or tfolder == folder:
                    continue
                edges[(folder, tfolder)] = edges.get((folder, tfolder), 0) + 1
                t_rank = folder_rank(tfolder)
                if t_rank is None:
                    unplaced.add(f"{ttop}/{tfolder}")
                    continue
                if t_rank <= src_rank:
                    continue
                inc_rel = os.path.relpath(target, os.path.join(ROOT, ttop)).replace(os.sep, "/")
                if (folder.split("/")[0], inc_rel) in ALLOWED:
                    continue
                upward.append(f"{os.path.relpath(path, ROOT)} -> {inc_rel}")

    if "--graph" in args:
        print("Include graph between folders (includer -> included: number of includes):")
        for (a, b), n in sorted(edges.items()):
            ra, rb = folder_rank(a), folder_rank(b)
            mark = "  UP" if ra is not None and rb is not None and rb > ra else ""
            print(f"  {a} -> {b}: {n}{mark}")

    if "--write-known" in args:
        with open(KNOWN_FILE, "w") as fh:
            fh.write("# Includes that still go up the folder order (file -> included header).\n")
            fh.write("# Each is to be removed (a hook, or the code moved down); never add one.\n")
            for u in sorted(set(upward)):
                fh.write(u + "\n")
        print(f"wrote {len(set(upward))} known upward includes to {os.path.relpath(KNOWN_FILE, ROOT)}")
        return 0

    known = set()
    if os.path.isfile(KNOWN_FILE):
        with open(KNOWN_FILE) as fh:
            known = {l.strip() for l in fh if l.strip() and not l.startswith("#")}
    new = sorted(set(upward) - known)
    gone = sorted(known - set(upward))
    failed = False
    if unplaced:
        failed = True
        for f in sorted(unplaced):
            print(f"check_layers: folder {f} has no place in the order (add it to ORDER in scripts/check_layers.py)")
    for u in new:
        failed = True
        print(f"check_layers: include goes up the folder order: {u}")
    for g in gone:
        print(f"check_layers: no longer needed in scripts/layers_known_up.txt: {g}")
    print(f"check_layers: {len(set(upward))} known upward includes left, {len(new)} new")
    if failed:
        print("check_layers: FAILED (declare a hook in the lower folder that the upper one sets at start)")
        return 1
    print("check_layers: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
