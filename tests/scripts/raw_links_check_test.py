#!/usr/bin/env python3
# The raw-link check on small trees of its own in a temporary folder: it
# passes a tree whose objects keep links, owned pointers and listed ones, and
# fails on what it exists to catch (a raw pointer to an object or a curve
# kept in a member, a class static, a file's static or a function's static;
# pixel data of another object; a row's value stored in another object; a
# pointer or an iterator to records in another object's container; a local
# kept across a script call; a lambda capture kept past its call; a raw this
# handed to a thread; a pointer through a typedef or a using; an object
# class whose base comes through a template; a second declarator after an
# initializer; a list entry the tree no longer has; a list line it cannot
# read).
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

    def test_each_shape_a_pointer_outlives_its_target_by_is_named(self):
        # (shape, file, its text, what the check names)
        cases = [
            ("a row's value storage in another object", "bdd/rows.cpp",
             '#include "object/obj.h"\nstruct c_param { void* value; };\nstruct c_layer_rows { int use; };\n'
             "void bind_row(c_param* p, c_layer_rows* layer)\n{\n"
             "    p->value = &layer->use;\n}\n",
             "Src/bdd/rows.cpp:6: bind_row (row storage) layer (row value)"),
            ("a row's value storage filled in by a call", "bdd/rows_filled.cpp",
             '#include "object/obj.h"\nstruct c_param { void* value; };\nbool rows_of(void** out);\n'
             "void bind_row(c_param* p)\n{\n    void* use = nullptr;\n    if (rows_of(&use))\n"
             "        p->value = use;\n}\n",
             "Src/bdd/rows_filled.cpp:8: bind_row (row storage) use (row value)"),
            ("a pointer to records in another object's container", "bdd/flock.h",
             '#include <vector>\n#include "object/obj.h"\nstruct boid_rec { float x; };\n'
             "struct flock_set { std::vector<boid_rec> pool; boid_rec* first_alive; };\n"
             "class c_flock : public c_bdd { flock_set set; };\n"
             "struct script_pair {\n    boid_rec* a = nullptr;\n};\n",
             "Src/bdd/flock.h:7: script_pair::a (boid_rec*)"),
            ("a local kept across a script call", "bdd/pass.cpp",
             '#include "object/obj.h"\nint call_lua(const char* name);\n'
             "void pass(c_bdd* other)\n{\n    c_bdd_curve* kept = nullptr;\n    call_lua(\"hook\");\n"
             "    (void)kept;\n}\n",
             "Src/bdd/pass.cpp:5: pass (local across a script call) kept (local)"),
            ("a local kept across a call that reaches a script", "bdd/pass_via.cpp",
             '#include "object/obj.h"\nstruct hooks_rec { int (*contact)(int); };\nhooks_rec hooks;\n'
             "void step(int k) { hooks.contact(k); }\n"
             "void pass_other(c_bdd* other)\n{\n    c_bdd_curve& kept = *static_cast<c_bdd_curve*>(other);\n"
             "    step(1);\n    (void)kept;\n}\n",
             "Src/bdd/pass_via.cpp:7: pass_other (local across a script call) kept (local)"),
            ("a lambda capture kept in a std::function", "tree/hooks.cpp",
             '#include <functional>\n#include "object/obj.h"\n'
             "struct service_rec { std::function<void()> gone; };\nservice_rec service;\n"
             "void plug(c_bdd* module)\n{\n    service.gone = [module] { (void)module; };\n}\n",
             "Src/tree/hooks.cpp:7: plug (lambda capture kept) service.gone (capture)"),
            ("a raw this handed to a thread", "bdd/worker.cpp",
             '#include <thread>\n#include "object/obj.h"\n'
             "class c_worker : public c_bdd {\n    std::thread t;\n    void run();\n    void start();\n};\n"
             "void c_worker::start()\n{\n    t = std::thread([this] { run(); });\n}\n",
             "Src/bdd/worker.cpp:10: c_worker::start (this to a thread) (this)"),
            ("a typedef'd pointer", "tree/alias.h",
             '#include "object/obj.h"\ntypedef c_bdd* bdd_ptr;\nstruct keeps {\n    bdd_ptr kept;\n};\n',
             "Src/tree/alias.h:4: keeps::kept (bdd_ptr)"),
            ("an aliased pointer", "tree/alias_using.h",
             '#include "object/obj.h"\nusing cam_ref = c_cam*;\nstruct keeps_cam {\n    cam_ref kept;\n};\n',
             "Src/tree/alias_using.h:4: keeps_cam::kept (cam_ref)"),
            ("an object class whose base comes through a template", "bdd/templated.h",
             '#include "object/obj.h"\ntemplate <class Base> class with_rows : public Base {};\n'
             "class c_shape : public with_rows<c_bdd> {};\nstruct shape_user {\n    c_shape* shape;\n};\n",
             "Src/bdd/templated.h:5: shape_user::shape (c_shape*)"),
            ("the second declarator after an initializer", "tree/second.h",
             '#include "object/obj.h"\nstruct two {\n    c_cam* a = nullptr, *b;\n};\n',
             "Src/tree/second.h:3: two::b (c_cam*)"),
            ("an iterator over a container of records held by value", "bdd/walk.h",
             '#include <vector>\n#include "object/obj.h"\nstruct cell_rec { int n; };\n'
             "class c_cells : public c_bdd { std::vector<cell_rec> cells; };\n"
             "struct walker {\n    std::vector<cell_rec>::iterator at;\n};\n",
             "Src/bdd/walk.h:6: walker::at (std::vector<cell_rec>::iterator)"),
        ]
        for shape, rel, text, line in cases:
            with self.subTest(shape=shape):
                write(self.tree.src(rel), text)
                try:
                    self.assert_fails(self.tree.run(), "raw pointer kept: " + line)
                finally:
                    os.remove(self.tree.src(rel))
        self.assert_passes(self.tree.run())

    def test_what_lives_with_its_holder_or_one_call_is_not_named(self):
        # A holder's own pointers into its container, a record's pointer to
        # its holder, a local used only before the script call, a lambda
        # kept in a local, a thread given no this.
        write(self.tree.src("bdd/quiet.cpp"),
              '#include <functional>\n#include <thread>\n#include <vector>\n#include "object/obj.h"\n'
              "struct boid_rec;\nstruct flock_set { std::vector<boid_rec> pool; std::vector<boid_rec*> alive; };\n"
              "struct boid_rec { flock_set* owner; };\nclass c_flock : public c_bdd { flock_set set; };\n"
              "int call_lua(const char* name);\nvoid work();\n"
              "void pass(c_bdd* other)\n{\n    c_bdd_curve* used = nullptr;\n    (void)used;\n"
              "    call_lua(\"hook\");\n    auto local = [other] { (void)other; };\n    local();\n"
              "    std::thread t(work);\n    t.join();\n}\n")
        try:
            self.assert_passes(self.tree.run())
        finally:
            os.remove(self.tree.src("bdd/quiet.cpp"))

if __name__ == "__main__":
    unittest.main(verbosity=2)
