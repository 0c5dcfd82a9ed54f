#!/usr/bin/env python3
# The link side of the folder order: after a build, every library may need
# only symbols defined in its own layer, the layers below it and the system.
# Prints each symbol a library takes from a layer above it and fails when
# there is one (the layered link of the programs would fail on it too, but
# only for a symbol some program reaches).
# Usage: scripts/check_link_layers.py [build folder]   (default: build)
import os
import re
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from check_layers import ORDER, folder_rank  # noqa: E402


def cmake_list(name):
    """The words of set(NAME ...) in the top CMakeLists.txt (may span lines)."""
    with open(os.path.join(ROOT, "CMakeLists.txt")) as fh:
        text = fh.read()
    m = re.search(r"^set\(" + name + r"\s+([^)]*)\)", text, re.M)
    return m.group(1).split() if m else None


def symbols(lib, defined):
    args = ["nm", "-g", "--defined-only" if defined else "-u", lib]
    out = subprocess.run(args, capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if not parts or line.endswith(":"):
            continue
        if defined and (len(parts) < 3 or parts[1] in "Uw"):
            continue
        names.add(parts[-1])
    return names


def has_sources(folder):
    """Whether Src/FOLDER has sources of its own: the build makes a library of it."""
    d = os.path.join(ROOT, "Src", folder)
    return os.path.isdir(d) and any(n.endswith(".cpp") for n in os.listdir(d))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    folders = cmake_list("QVK_LIB_FOLDERS")
    if not folders:
        print("check_link_layers: FAILED, no set(QVK_LIB_FOLDERS ...) in CMakeLists.txt: nothing to check")
        return 1
    layers = cmake_list("QVK_LAYERS")
    if layers != ORDER:
        print("check_link_layers: FAILED, set(QVK_LAYERS ...) in CMakeLists.txt is not the order of "
              "scripts/check_layers.py")
        return 1
    libs = {}
    missing = []
    unplaced = []
    for folder in folders:
        if not has_sources(folder):
            continue
        if folder_rank(folder) is None:
            unplaced.append(folder)
        path = os.path.join(build, "libqvk_" + folder.replace("/", "_") + ".a")
        if os.path.isfile(path):
            libs[folder] = path
        else:
            missing.append(os.path.relpath(path, build))
    if not libs:
        print(f"check_link_layers: FAILED, no library of the layers in {build}: nothing to check")
        return 1
    for folder in unplaced:
        print(f"check_link_layers: FAILED, folder {folder} has no place in the layer order")
    for name in missing:
        print(f"check_link_layers: FAILED, library missing in {build}: {name}")
    if missing or unplaced:
        print(f"check_link_layers: FAILED, {len(libs)} of {len(libs) + len(missing)} libraries found")
        return 1
    defined_by = {}
    for folder, path in libs.items():
        for name in symbols(path, True):
            defined_by.setdefault(name, set()).add(folder)
    failed = 0
    for folder, path in sorted(libs.items(), key=lambda kv: folder_rank(kv[0])):
        rank = folder_rank(folder)
        own = symbols(path, True)
        for name in sorted(symbols(path, False) - own):
            owners = defined_by.get(name)
            if owners and all(folder_rank(o) > rank for o in owners):
                failed += 1
                print(f"check_link_layers: {folder} calls up into {', '.join(sorted(owners))}: {name}")
    print(f"check_link_layers: {len(libs)} libraries checked in the layers {', '.join(ORDER)}")
    if failed:
        print(f"check_link_layers: FAILED, {failed} symbols from above")
        return 1
    print("check_link_layers: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
