// Object files: the checks, file names and registry keys, the load and save
// sequences with their hooks, ".nil" and missing files, sub-objects loaded
// from their own files and the tree-save lock.
#include "tree/obj_file_fixture.h"

// write_params heads the file with Version 2, which is where the expected _file_version comes
// from. With no module current the registry key is the bare file name, so the lookup and _filename
// use the same string.
TEST_F(ObjFile, LoadReadsTheFileBetweenItsHooks)
{
    write_params("a.fhooks", "count = 5 ;\n\tvalue_40 = 2 ;\n\t");
    hooks_obj* o = make();
    ASSERT_EQ(o->load("a.fhooks"), 0);
    EXPECT_EQ(o->count, 5);
    EXPECT_EQ(o->value_40, 2.f);
    EXPECT_EQ(o->_file_version, 2u);
    EXPECT_EQ(o->counts.load_before, 1);
    EXPECT_EQ(o->counts.load_after, 1);
    EXPECT_STREQ(o->_filename.c_str(), "a.fhooks");
    EXPECT_EQ(obj_registry().lookup("a.fhooks"), o);
}

// x.NIL is really on disk with count = 5, so a count still at 9 shows that the extension, in
// either case, stops the read. The other two names have no file. All three loads return 0 and give
// the object its name.
TEST_F(ObjFile, NilOrMissingFileRunsTheHooksAndTakesTheName)
{
    write_params("x.NIL", "count = 5 ;\n\t");
    for (C_PCHAR name : {"x.NIL", "y.nil", "missing.fhooks"}) {
        SCOPED_TRACE(name);
        hooks_obj* o = make();
        o->count = 9;
        ASSERT_EQ(o->load(name), 0);
        EXPECT_EQ(o->count, 9);
        EXPECT_EQ(o->counts.load_before, 1);
        EXPECT_EQ(o->counts.load_after, 1);
        EXPECT_STREQ(o->_filename.c_str(), name);
        delete o;
    }
}

// A value the file does not name is treated in two ways. On the first load value_40 keeps the 7
// set by hand. Once both.fhooks has made it 2, loading count.fhooks puts it back to its initial 0,
// so nothing of the earlier file stays.
TEST_F(ObjFile, ReloadResetsToInitialValuesFirstLoadDoesNot)
{
    write_params("both.fhooks", "count = 5 ;\n\tvalue_40 = 2 ;\n\t");
    write_params("count.fhooks", "count = 3 ;\n\t");
    hooks_obj* o = make();
    o->value_40 = 7.f;
    ASSERT_EQ(o->load("count.fhooks"), 0);
    EXPECT_EQ(o->value_40, 7.f);
    EXPECT_EQ(o->count, 3);

    ASSERT_EQ(o->load("both.fhooks"), 0);
    EXPECT_EQ(o->value_40, 2.f);
    ASSERT_EQ(o->load("count.fhooks"), 0);
    EXPECT_EQ(o->value_40, 0.f);
    EXPECT_EQ(o->count, 3);
}

TEST_F(ObjFile, SaveWritesTheFileBetweenItsHooks)
{
    hooks_obj* o = make();
    o->count = 4;
    verbose_save = true;
    print_probe probe;
    ASSERT_EQ(o->save("s.fhooks"), 0);
    // Version is 0 because this object never loaded a file, and count is the only statement
    // because the other parameters still have their initial values.
    EXPECT_EQ(read("s.fhooks"), "file_test_hooks ( Version 0 )\n\t{\n\tcount = 4 ;\n\t}\n");
    EXPECT_EQ(o->counts.save_before, 1);
    EXPECT_EQ(o->counts.save_after, 1);
    EXPECT_TRUE(probe.has("saving s.fhooks"));
    EXPECT_EQ(obj_registry().lookup("s.fhooks"), o);

    // An object without parameters is no error: the save returns 0 and runs both hooks, but it
    // prints its line and makes no file.
    no_params_obj* empty = c_obj_ui::obj_new<no_params_obj>(c_root::root);
    EXPECT_EQ(empty->save("e.fnone"), 0);
    EXPECT_EQ(empty->counts.save_before, 1);
    EXPECT_EQ(empty->counts.save_after, 1);
    EXPECT_FALSE(exists("e.fnone"));
    EXPECT_TRUE(probe.has("Object_ui No params don't have params."));
}

TEST_F(ObjFile, ChecksRefuseANullObjectAndAnEmptyName)
{
    hooks_obj* o = make();
    print_probe probe;
    EXPECT_FALSE(c_obj_ui::check_before_file_op(nullptr, "a"));
    EXPECT_TRUE(probe.has("in c_obj_ui::check_before_file_op() : can't be load/save with a null object."));
    EXPECT_EQ(o->load(""), -1);
    EXPECT_EQ(o->save(nullptr), -1);
    EXPECT_TRUE(probe.has("Object_ui Hooks can't load/save with no filename."));
    EXPECT_EQ(c_obj_ui::load_from_file(nullptr, "a"), -1);
    EXPECT_EQ(c_obj_ui::save_to_file(nullptr, "a", "x"), -1);
    EXPECT_EQ(c_obj_ui::save_tree_to_file(nullptr, "a"), -1);
    // Counters at 0 show that the name is checked before the hooks: a refused load or save has no
    // side effects in the object.
    EXPECT_EQ(o->counts.load_before, 0);
    EXPECT_EQ(o->counts.save_before, 0);
}

// The class-file and tree saves are the object's save (with its extension):
// an object without parameters is said to have none once a save.
TEST_F(ObjFile, TheClassFileAndTreeSavesCheckOnce)
{
    no_params_obj* empty = c_obj_ui::obj_new<no_params_obj>(c_root::root);
    struct save_case {
        const char* name;
        // Both static saves have this signature, so one loop can run them through the pointer.
        INT32 (*save)(c_obj_ui* obj, C_PCHAR fname);
    };
    const save_case cases[] = {
        {"save_to_class_file", c_obj_ui::save_to_class_file},
        {"save_tree_to_file", c_obj_ui::save_tree_to_file},
    };
    for (const save_case& c : cases) {
        // A new probe for each case, so that the count of 1 belongs to this save alone.
        print_probe probe;
        c.save(empty, "e2");
        EXPECT_EQ(probe.count("Object_ui No params don't have params."), 1) << c.name;
    }
    print_probe probe;
    EXPECT_EQ(c_obj_ui::save_to_class_file(nullptr, "a"), -1);
    EXPECT_EQ(probe.count("in c_obj_ui::check_before_file_op() : can't be load/save with a null object."), 1);
}

// The first two helpers append and the third replaces: "base" becomes base.fhooks, "dot" with ".x"
// gets no second dot, "none" with an empty extension still gets its dot, and swap.old is written
// as swap.fhooks.
TEST_F(ObjFile, ExtensionsAppendedOrReplaced)
{
    hooks_obj* o = make();
    o->count = 1;
    ASSERT_EQ(c_obj_ui::save_to_class_file(o, "base"), 0);
    EXPECT_TRUE(exists("base.fhooks"));
    ASSERT_EQ(c_obj_ui::save_to_file(o, "dot", ".x"), 0);
    EXPECT_TRUE(exists("dot.x"));
    ASSERT_EQ(c_obj_ui::save_to_file(o, "none", ""), 0);
    EXPECT_TRUE(exists("none."));
    ASSERT_EQ(c_obj_ui::save_with_class_ext(o, "swap.old"), 0);
    EXPECT_TRUE(exists("swap.fhooks"));
    EXPECT_FALSE(exists("swap.old"));

    // The loads build their names as the saves do. No swap.zzz exists, so the load works only
    // because the extension is replaced before the file is looked for.
    hooks_obj* p = make();
    ASSERT_EQ(c_obj_ui::load_from_file(p, "base"), 0);
    EXPECT_EQ(p->count, 1);
    EXPECT_STREQ(p->_filename.c_str(), "base.fhooks");
    hooks_obj* q = make();
    ASSERT_EQ(c_obj_ui::load_with_class_ext(q, "swap.zzz"), 0);
    EXPECT_EQ(q->count, 1);
    EXPECT_STREQ(q->_filename.c_str(), "swap.fhooks");
    // Depth 0 shows that the saves and loads above left no name pushed on the stack.
    EXPECT_EQ(fname_stack_depth(), 0);
}

TEST_F(ObjFile, ReadErrorForgetsTheFileName)
{
    write("bad.fhooks", "no header here");
    hooks_obj* o = make();
    // The file has no header, so the load fails after the name was given. The object must then
    // lose _filename, _name and its registry key together, while load_do_after still runs.
    EXPECT_EQ(o->load("bad.fhooks"), -1);
    EXPECT_TRUE(box_has("Error reading\n" + root_ + "\nbad.fhooks."));
    EXPECT_EQ(o->_filename.len, 0);
    EXPECT_EQ(o->_name.len, 0);
    EXPECT_EQ(obj_registry().lookup("bad.fhooks"), nullptr);
    EXPECT_EQ(o->counts.load_after, 1);

    // A failing load_do_before: nothing read, load_do_after still runs.
    write_params("ok.fhooks", "count = 5 ;\n\t");
    // The hook's own code comes back from load unchanged. load_after is 2 because the counter goes
    // on from the failed load above.
    o->load_before_result = -7;
    EXPECT_EQ(o->load("ok.fhooks"), -7);
    EXPECT_EQ(o->count, 0);
    EXPECT_EQ(o->counts.load_after, 2);
}

// The first object to load a file holds its registry key. The second reads the same file in full
// but does not take the key over.
TEST_F(ObjFile, TwoObjectsFromOneFile)
{
    write_params("same.fhooks", "count = 5 ;\n\t");
    hooks_obj* a = make();
    hooks_obj* b = make();
    ASSERT_EQ(a->load("same.fhooks"), 0);
    ASSERT_EQ(b->load("same.fhooks"), 0);
    EXPECT_EQ(obj_registry().lookup("same.fhooks"), a);
    EXPECT_EQ(b->count, 5);

    // The second object moving to another name leaves the first its key.
    b->count = 6;
    // Saving under a new name registers b there. It must not remove the entry of the old name,
    // which belongs to a.
    ASSERT_EQ(b->save("other.fhooks"), 0);
    EXPECT_EQ(obj_registry().lookup("same.fhooks"), a);
    EXPECT_EQ(obj_registry().lookup("other.fhooks"), b);
}

TEST_F(ObjFile, ObjGetDeletesAnObjectWhoseLoadFails)
{
    write_params("f.fhooks", "count = 5 ;\n\t");
    c_obj_ui* parent = make();
    c_obj_ui* slot = nullptr;
    print_probe probe;
    // Taken once the parent exists, so an equal count later means that the object made by obj_get
    // was destroyed.
    const INT32 live = c_obj_ui::nb_live;
    // obj_get makes the object itself, so the test cannot set its load_before_result. The
    // constructor copies this static instead.
    hooks_obj::next_load_before_result = -7;
    EXPECT_EQ(c_obj_ui::obj_get(parent, &slot, hooks_obj::get_factory(), "f.fhooks"), nullptr);
    // The static outlives the test: left at -7, it would make each hooks_obj created later refuse
    // to load.
    hooks_obj::next_load_before_result = 0;
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(c_obj_ui::nb_live, live);
    EXPECT_TRUE(probe.has("Error loading f.fhooks, deleting object"));
    EXPECT_EQ(parent->get_nb_branch(), 0);

    c_obj_ui* made = c_obj_ui::obj_get(parent, &slot, hooks_obj::get_factory(), "f.fhooks");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(slot, made);
    EXPECT_EQ(made->_root, parent);
    EXPECT_EQ(static_cast<hooks_obj*>(made)->count, 5);
}

TEST_F(ObjFile, SubObjectsLoadedWhenTheirFileExists)
{
    write_params("sub.fhooks", "count = 5 ;\n\t");
    hooks_obj* parent = make();
    c_obj_ui* slot = nullptr;
    // load_sub_obj adds the extension of the class, so "sub" reads sub.fhooks. With no such file
    // it makes nothing and leaves the slot null.
    EXPECT_EQ(parent->load_sub_obj(&slot, hooks_obj::get_factory(), "absent"), nullptr);
    EXPECT_EQ(slot, nullptr);
    c_obj_ui* sub = parent->load_sub_obj(&slot, hooks_obj::get_factory(), "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(static_cast<hooks_obj*>(sub)->count, 5);
    EXPECT_EQ(sub->_root, parent);

    c_obj_ui* other = nullptr;
    // load_sub_obj_from takes the whole file name, and a name ending in .nil gives no object.
    EXPECT_EQ(parent->load_sub_obj_from(&other, hooks_obj::get_factory(), "sub.nil"), nullptr);
    ASSERT_NE(parent->load_sub_obj_from(&other, hooks_obj::get_factory(), "sub.fhooks"), nullptr);
    EXPECT_EQ(fname_stack_depth(), 0);
}

TEST_F(ObjFile, ConcurrentTreeSaveIsRefused)
{
    hooks_obj* o = make();
    hooks_obj* other = make();
    o->count = 1;
    INT32 inner = 0;
    o->on_save = [&] {
        // on_save runs from save_do_before, so the second thread calls while the first tree save
        // is under way. The join inside the hook fixes the order, and it would hang if the second
        // call waited for the lock instead of returning ERR_LOCKED.
        std::thread second([&] { inner = c_obj_ui::save_tree_to_file(other, "other.fhooks"); });
        second.join();
    };
    print_probe probe;
    EXPECT_EQ(c_obj_ui::save_tree_to_file(o, "tree.fhooks"), 0);
    EXPECT_EQ(inner, ERR_LOCKED);
    EXPECT_EQ(other->counts.save_before, 0);
    EXPECT_TRUE(probe.has("c_obj_ui::save_tree_to_file() already processing, can't do it until the first one is done,"));
    EXPECT_TRUE(exists("tree.fhooks"));

    // The lock is free again.
    other->count = 2;
    EXPECT_EQ(c_obj_ui::save_tree_to_file(other, "other.fhooks"), 0);
    EXPECT_TRUE(exists("other.fhooks"));
}

TEST_F(ObjFile, UnbalancedNameStackInAHookIsReported)
{
    hooks_obj* o = make();
    // The hook pushes a name and leaves it there, so the save starts at depth 0 and ends at 1, the
    // two numbers in the expected line.
    o->on_save = [] { fname_stack_push("left"); };
    print_probe probe;
    o->save("u.fhooks");
    EXPECT_TRUE(probe.has("c_obj_ui::save_to_this_file(), saving u.fhooks: begin with o_str depth stack 0 but end with 1"));
    // Takes off the name the hook left, so that the stack is back at depth 0 for the tests that
    // check it.
    fname_stack_pop();
}

TEST_F(ObjFile, VerboseLoad)
{
    write_params("v.fhooks", "count = 5 ;\n\t");
    hooks_obj* o = make();
    // Not reset here: TearDown of the fixture switches it off, also when an assertion ends the
    // test early.
    verbose_load = true;
    print_probe probe;
    ASSERT_EQ(o->load("v.fhooks"), 0);
    EXPECT_TRUE(probe.has("loading v.fhooks"));
}

