#!/usr/bin/env python3
# The raw-link check on small trees of its own in a temporary folder: it
# passes a tree whose objects keep links, owned pointers and listed ones, and
# fails on what it exists to catch (a raw pointer to an object or a curve
# kept in a member, a class static, a file's static or a function's static;
# pixel data of another object; a list entry the tree no longer has; a list
# line it cannot read).
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as fh:
        fh.write(text)


BASE = """#pragma once
// the object base and a few objects
class c_obj_ui {
public:
    virtual ~c_obj_ui();
    c_obj_ui* _root = nullptr;  // owned
};
template <class T> class c_obj_link { T* p; };  // owned
class c_cam : public c_obj_ui {};
class c_bdd : public c_obj_ui {};
class c_bdd_curve : public c_bdd {};
class c_curve_3d;
"""

# A tube that keeps nothing raw: a link, an owned pointer, a unique_ptr, a
# function pointer, text, plain numbers.
CLEAN_TUBE = """#pragma once
#include <memory>
#include "object/obj.h"
class c_bdd_tube : public c_bdd {
public:
    c_bdd_tube& operator=(const c_bdd_tube&) = delete;
    c_curve_3d* curve_at(int index) const;
    c_curve_3d* (*curve_hook)(int channel, int index) = nullptr;
private:
    c_obj_link<c_bdd_curve> source;
    c_obj_link<c_cam> cam = nullptr;
    c_bdd* helper = nullptr;  // owned, made by the first update
    std::unique_ptr<c_curve_3d> own_curve;
    const char* name = "tube";
    float* weights = nullptr;
    int count = 0;
    void update() { c_curve_3d* c = curve_at(0); (void)c; }
};
"""


class FakeTree:
    """A tree with the check, Src/object/obj.h and a tube module."""

    def __init__(self, top):
        self.root = top
        os.makedirs(os.path.join(top, "scripts"))
        shutil.copy(os.path.join(ROOT, "scripts", "check_raw_links.py"),
                    os.path.join(top, "scripts", "check_raw_links.py"))
        write(self.src("object/obj.h"), BASE)
        write(self.src("bdd/tube.h"), CLEAN_TUBE)
        self.set_list("")

    def src(self, rel):
        return os.path.join(self.root, "Src", rel)

    def set_list(self, lines):
        write(os.path.join(self.root, "scripts", "raw_links_reviewed.txt"),
              "# reviewed raw pointers\n" + lines)

    def run(self):
        return subprocess.run([sys.executable, os.path.join(self.root, "scripts", "check_raw_links.py")],
                              capture_output=True, text=True, cwd=self.root)


class RawLinksCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="qvk_raw_links_")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.tree = FakeTree(os.path.join(self.tmp, "tree"))

    def assert_passes(self, result):
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("check_raw_links: passed", result.stdout)

    def assert_fails(self, result, line):
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn(line, result.stdout)
        self.assertNotIn("check_raw_links: passed", result.stdout)

    def test_links_owned_pointers_and_functions_pass(self):
        result = self.tree.run()
        self.assert_passes(result)
        self.assertIn("2 raw pointers kept, 2 owned, 0 listed, 0 new", result.stdout)

    def test_unlisted_raw_pointers_fail(self):
        # (file, its text, what the check names)
        cases = [
            ("bdd/tube_path.h",
             '#include "object/obj.h"\nclass c_bdd_tube_path : public c_bdd {\n'
             "    bool rebuild = true;\n"
             "    c_curve_3d* curve = nullptr;  // source found at the last update (not owned)\n};\n",
             "Src/bdd/tube_path.h:4: c_bdd_tube_path::curve (c_curve_3d*)"),
            ("tree/layers.h",
             '#include "object/obj.h"\nclass c_layers : public c_obj_ui {\npublic:\n'
             "    static c_cam* cam_last;\n};\n",
             "Src/tree/layers.h:4: c_layers::cam_last (c_cam*)"),
            ("tree/layers_more.h",
             '#include "object/obj.h"\nstruct group_state {\nprivate:\n'
             "    c_bdd* modules[4] = {};\n};\n",
             "Src/tree/layers_more.h:4: group_state::modules (c_bdd* [])"),
            ("tree/groups.h",
             '#include <vector>\n#include "object/obj.h"\nstruct groups {\n'
             "    std::vector<c_bdd_curve*> curves;\n};\n",
             "Src/tree/groups.h:4: groups::curves (std::vector<c_bdd_curve*>)"),
            ("tree/layers.cpp",
             '#include "object/obj.h"\nnamespace {\nstatic c_obj_ui* last_found = nullptr;\n}\n',
             "Src/tree/layers.cpp:3: last_found (c_obj_ui*)"),
            ("tree/layers_step.cpp",
             '#include "object/obj.h"\nvoid step()\n{\n    if (true) {\n'
             "        static c_bdd* seen = nullptr;\n        (void)seen;\n    }\n}\n",
             "Src/tree/layers_step.cpp:5: (local static) seen (c_bdd*)"),
            ("render/map.h",
             "struct map_row {\n    UINT8* row_pixels = nullptr;  // the image's\n};\n",
             "Src/render/map.h:2: map_row::row_pixels (UINT8*)"),
            ("bdd/voxel.h",
             '#include "object/obj.h"\nclass c_voxel : public c_bdd {\n'
             "    c_bdd_curve* out = nullptr;  // owned by the bank\n};\n",
             "Src/bdd/voxel.h:3: c_voxel::out (c_bdd_curve*)"),
        ]
        for rel, text, line in cases:
            with self.subTest(file=rel):
                write(self.tree.src(rel), text)
                try:
                    result = self.tree.run()
                    self.assert_fails(result, "raw pointer kept: " + line)
                    self.assertIn(", 1 new,", result.stdout)
                finally:
                    os.remove(self.tree.src(rel))
        self.assert_passes(self.tree.run())

    def test_comments_strings_and_macros_hide_nothing_and_shift_no_line(self):
        # Pointers in comments, strings, raw strings and macro lines are not
        # declarations; what they span still counts for the line named.
        write(self.tree.src("tree/hidden.h"),
              '#include "object/obj.h"\n'                                   # 1
              "#define KEEP(x) \\\n    c_cam* kept_##x;\n"                  # 2-3
              "/* c_cam* in_block;\n   c_bdd* also; */\n"                    # 4-5
              "struct hidden {\n"                                            # 6
              '    const char* text = "c_cam* in_string; {";\n'              # 7
              '    const char* raw = R"x(c_bdd* in_raw;\n}\n)x";\n'          # 8-10
              "    int big = 1'000'000;  // c_cam* in_comment;\n"            # 11
              "    char brace = '{';\n"                                      # 12
              "    c_cam* real = nullptr;\n"                                 # 13
              "};\n")
        result = self.tree.run()
        self.assert_fails(result, "raw pointer kept: Src/tree/hidden.h:13: hidden::real (c_cam*)")
        self.assertIn(", 1 new,", result.stdout)

    def test_the_tree_itself_passes(self):
        # The real tree against its own reviewed list: a raw pointer added
        # without an entry, or an entry left behind, fails here too.
        result = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "check_raw_links.py")],
                                capture_output=True, text=True, cwd=ROOT)
        self.assert_passes(result)

    def test_a_const_reference_member_is_named_too(self):
        write(self.tree.src("tree/walk.cpp"),
              '#include "object/obj.h"\nstruct walker {\n    const c_cam &cam;\n};\n')
        self.assert_fails(self.tree.run(), "raw pointer kept: Src/tree/walk.cpp:3: walker::cam (const c_cam&)")

    def test_a_listed_pointer_passes_and_its_entry_must_go_with_it(self):
        path = self.tree.src("tree/layers.h")
        write(path, '#include "object/obj.h"\nclass c_layers : public c_obj_ui {\n'
                    "    static c_cam* cam_last;\n};\n")
        self.tree.set_list("Src/tree/layers.h | c_layers::cam_last | cleared by the camera's destructor\n")
        result = self.tree.run()
        self.assert_passes(result)
        self.assertIn("1 listed, 0 new", result.stdout)
        # mended into a link: the entry is stale
        write(path, '#include "object/obj.h"\nclass c_layers : public c_obj_ui {\n'
                    "    static c_obj_link<c_cam> cam_last;\n};\n")
        self.assert_fails(self.tree.run(), "listed but no longer in the tree (remove it from the list): "
                                           "Src/tree/layers.h | c_layers::cam_last")
        # an entry naming another file, or a member of another name, is stale too
        write(path, '#include "object/obj.h"\nclass c_layers : public c_obj_ui {\n'
                    "    static c_cam* cam_last;\n};\n")
        for entry in ("Src/tree/layer.h | c_layers::cam_last | moved",
                      "Src/tree/layers.h | c_layers::cam_first | renamed"):
            with self.subTest(entry=entry):
                self.tree.set_list("Src/tree/layers.h | c_layers::cam_last | cleared by the destructor\n"
                                   + entry + "\n")
                self.assert_fails(self.tree.run(), "listed but no longer in the tree")

    def test_a_list_line_it_cannot_read_fails(self):
        write(self.tree.src("tree/layers.h"), '#include "object/obj.h"\nclass c_layers : public c_obj_ui {\n'
                                              "    static c_cam* cam_last;\n};\n")
        entry = "Src/tree/layers.h | c_layers::cam_last | cleared by the camera's destructor"
        # (the list's lines, what the check says)
        cases = [
            (["Src/tree/layers.h c_layers::cam_last"], "want 'file | member | reason'"),
            (["Src/tree/layers.h | c_layers::cam_last |"], "want 'file | member | reason'"),
            (["| c_layers::cam_last | why"], "want 'file | member | reason'"),
            (["Src/tree/layers.h | c_layers::cam_last | <reason>"], "want 'file | member | reason'"),
            ([entry, entry.replace("camera's", "group's")],
             "raw_links_reviewed.txt:3: listed twice (first on line 2), keep one: "
             "Src/tree/layers.h | c_layers::cam_last"),
        ]
        for lines, message in cases:
            with self.subTest(lines=lines):
                self.tree.set_list("".join(line + "\n" for line in lines))
                self.assert_fails(self.tree.run(), message)

if __name__ == "__main__":
    unittest.main(verbosity=2)
