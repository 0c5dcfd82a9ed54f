#!/usr/bin/env python3
# The two layer checks on small trees of their own in a temporary folder:
# each passes a tree that keeps the order and fails on what it exists to
# catch (an include up the order, with "" or <>; a library that calls up; a
# build folder without the libraries, or with some of them missing).
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from check_layers import ORDER  # noqa: E402


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        fh.write(text)


class FakeTree:
    """A tree with the two scripts, a CMakeLists.txt naming the libraries and
    the layers, and the folders Src/base and Src/app."""

    def __init__(self, top, lib_folders=("base", "app"), layers=None):
        self.root = top
        os.makedirs(os.path.join(top, "scripts"))
        for name in ("check_layers.py", "check_link_layers.py"):
            shutil.copy(os.path.join(ROOT, "scripts", name), os.path.join(top, "scripts", name))
        layers = ORDER if layers is None else layers
        write(os.path.join(top, "CMakeLists.txt"),
              "set(QVK_LIB_FOLDERS\n  " + " ".join(lib_folders) + ")\n"
              "set(QVK_LAYERS " + " ".join(layers) + ")\n")
        write(self.src("base/base_call.h"), "#pragma once\nint base_call();\n")
        write(self.src("base/base_call.cpp"),
              '#include "base/base_call.h"\n#include <vector>\n#include <GL/gl.h>\n#include <X11/Xlib.h>\n'
              "int base_call() { return 1; }\n")
        write(self.src("app/main_start.h"), "#pragma once\nint app_start();\n")
        write(self.src("app/main_start.cpp"),
              '#include "app/main_start.h"\n#include "base/base_call.h"\n#include <base/base_call.h>\n'
              "int app_start() { return base_call(); }\n")

    def src(self, rel):
        return os.path.join(self.root, "Src", rel)

    def run(self, script, *args):
        return subprocess.run([sys.executable, os.path.join(self.root, "scripts", script), *args],
                              capture_output=True, text=True, cwd=self.root)

    def build_libs(self, build, folders):
        """Compiles each folder's sources into build/libqvk_<folder>.a."""
        os.makedirs(build, exist_ok=True)
        for folder in folders:
            objects = []
            d = self.src(folder)
            for name in sorted(os.listdir(d)):
                if not name.endswith(".cpp"):
                    continue
                obj = os.path.join(build, folder.replace("/", "_") + "_" + name + ".o")
                subprocess.run(["c++", "-c", "-I", os.path.join(self.root, "Src"), os.path.join(d, name),
                                "-o", obj], check=True)
                objects.append(obj)
            subprocess.run(["ar", "rcs", os.path.join(build, "libqvk_" + folder.replace("/", "_") + ".a"),
                            *objects], check=True)


class LayerChecks(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qvk_layer_checks_")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.tree = FakeTree(os.path.join(self.tmp, "tree"))

    def assert_passes(self, result):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("passed", result.stdout)

    def assert_fails(self, result, line):
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn(line, result.stdout)
        self.assertNotIn("passed", result.stdout)

    def test_includes_that_keep_the_order_pass(self):
        self.assert_passes(self.tree.run("check_layers.py"))

    def test_includes_up_the_order_fail(self):
        # (how base names the header of app, what the check says)
        cases = [
            ('#include "app/main_start.h"', "Src/base/base_call.cpp -> app/main_start.h"),
            ("#include <app/main_start.h>", "Src/base/base_call.cpp -> app/main_start.h"),
            ("  #  include   <app/main_start.h>  // spaced", "Src/base/base_call.cpp -> app/main_start.h"),
        ]
        path = self.tree.src("base/base_call.cpp")
        with open(path) as fh:
            clean = fh.read()
        for include, line in cases:
            with self.subTest(include=include):
                write(path, include + "\n" + clean)
                self.assert_fails(self.tree.run("check_layers.py"), "include goes up the folder order: " + line)
        write(path, clean)
        self.assert_passes(self.tree.run("check_layers.py"))

    def test_a_build_with_every_library_and_no_call_up_passes(self):
        build = os.path.join(self.tmp, "build")
        self.tree.build_libs(build, ["base", "app"])
        result = self.tree.run("check_link_layers.py", build)
        self.assert_passes(result)
        self.assertIn("2 libraries checked", result.stdout)

    def test_a_call_up_the_order_fails(self):
        write(self.tree.src("base/base_call.cpp"),
              "int app_start();\nint base_call() { return app_start(); }\n")
        build = os.path.join(self.tmp, "build")
        self.tree.build_libs(build, ["base", "app"])
        self.assert_fails(self.tree.run("check_link_layers.py", build), "base calls up into app: ")

    def test_nothing_or_too_little_to_check_fails(self):
        # (what the build folder holds, what the check says)
        cases = [
            ("missing", None, "nothing to check"),
            ("empty", [], "nothing to check"),
            ("base only", ["base"], "library missing in"),
        ]
        for name, libs, line in cases:
            with self.subTest(build=name):
                build = os.path.join(self.tmp, "build_" + name.replace(" ", "_"))
                if libs is not None:
                    os.makedirs(build)
                    self.tree.build_libs(build, libs)
                self.assert_fails(self.tree.run("check_link_layers.py", build), line)
        result = self.tree.run("check_link_layers.py", os.path.join(self.tmp, "build_base_only"))
        self.assertIn("libqvk_app.a", result.stdout)
        self.assertIn("1 of 2 libraries found", result.stdout)

    def test_a_tree_whose_layers_the_build_does_not_know_fails(self):
        # (the CMakeLists.txt of the tree, what the check says)
        cases = [
            (FakeTree(os.path.join(self.tmp, "other_order"), layers=list(reversed(ORDER))),
             "is not the order of"),
            (FakeTree(os.path.join(self.tmp, "no_folders"), lib_folders=()), "nothing to check"),
        ]
        for tree, line in cases:
            with self.subTest(tree=os.path.basename(tree.root)):
                build = os.path.join(tree.root, "build")
                self.tree.build_libs(build, ["base", "app"])
                self.assert_fails(tree.run("check_link_layers.py", build), line)


if __name__ == "__main__":
    unittest.main(verbosity=2)
