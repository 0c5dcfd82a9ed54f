// The table qvk.obj: lookups by number, name, symbolic name, class and place
// in the tree, the object userdata, and the operations on one object
// (names, parameter copies, moves, deletion, creation, saving).
#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "lua_tables_fixture.h"

namespace {

using lua_tables::c_lua_probe;
using lua_tables::c_lua_probe_sub;

// GoogleTest makes a new fixture object for each test, so SetUp builds this tree again every time
// and a test may move, rename or delete its objects. The tests reach the same objects from two
// sides: through the C++ pointers, and through Lua globals holding references (C, S, G). State
// kept in statics is not rebuilt, so a test that changes it has to put it back.
class lua_obj_test : public lua_tables_test {
protected:
    void SetUp() override
    {
        // The base part comes first because the lines below already use the Lua state `L` and the
        // object `a`.
        lua_tables_test::SetUp();
        // child_a and child_sub under A; grandchild under child_a.
        child = new c_lua_probe();
        child->_name_symbo.set("child_a");
        child->set_root(a);
        sub = new c_lua_probe_sub();
        sub->_name_symbo.set("child_sub");
        sub->set_root(a);
        grandchild = new c_lua_probe();
        grandchild->_name_symbo.set("grandchild");
        grandchild->set_root(child);
        set_global_ref("C", child);
        set_global_ref("S", sub);
        set_global_ref("G", grandchild);
        // NA is the bare object number, the id with only its index bits kept. It is what scripts
        // pass to the lookups by number, as opposed to the reference A.
        lua_pushinteger(L, a->_id & OBJ_INDEX_MASK);
        lua_setglobal(L, "NA");
    }
    // Plain pointers, valid only while the object lives: a test that deletes one of these objects
    // also resets its pointer to null.
    c_lua_probe* child = nullptr;
    c_lua_probe* sub = nullptr;
    c_lua_probe* grandchild = nullptr;
};

TEST_F(lua_obj_test, RegistrationAndHelpTexts)
{
    // Only values of type function are counted, so the help strings in the same table don't
    // matter. Adding or removing a function of `qvk.obj` means changing this number.
    EXPECT_EQ(lua_number(L, "local n = 0 for k, v in pairs(qvk.obj) do if type(v) == 'function' then n = n + 1 "
                            "end end return n"),
              59);
    EXPECT_EQ(eval("qvk.obj.get_help"), "\tobject_ref = qvk.obj.get( id_or_name )\n");
    // A function without a help text has no `_help` entry at all, which reads as nil.
    EXPECT_EQ(eval("qvk.obj.get_by_id_help"), "nil");
    EXPECT_EQ(eval("type(debug.getregistry().__qvk_ud_obj.update)"), "function");
}

TEST_F(lua_obj_test, Lookups)
{
    // Some rows fix less obvious rules. `get_root(G)` is C, the direct parent and not the top of
    // the tree. `get_up_by_class(G, ...)` is G, so that search starts at the object itself and
    // ignores case, while `get_from_top_by_class_no_error` finds nothing for the same capitals.
    // `get_by_class(G, ...)` reaches S, which is neither above nor below G. The doubled backslash
    // leaves `\0` in the Lua source, and Lua turns that into the NUL byte.
    const lua_expect_row rows[] = {
        {"qvk.obj.get(NA) == A", "true"},
        {"qvk.obj.get('probe_a') == A", "true"},
        {"qvk.obj.get_no_error(2000000)", "nil"},
        {"qvk.obj.get_no_error(A)", "nil"},
        {"qvk.obj.get_by_id(NA) == A", "true"},
        {"qvk.obj.get_by_name_symbo('child_a') == C", "true"},
        {"qvk.obj.get_by_class_and_name_symbo('lua_probe', 'grandchild') == G", "true"},
        {"qvk.obj.get_from_top_by_class('lua_probe') == A", "true"},
        {"qvk.obj.find_first_by_class_name('lua_probe_sub') == S", "true"},
        {"qvk.obj.get_from_top_by_class_no_error('LUA_PROBE')", "nil"},
        {"qvk.obj.get_up(G, 'probe_a') == A", "true"},
        {"qvk.obj.get_up_no_error(G, 5)", "nil"},
        {"qvk.obj.get_down(A, 'grandchild') == G", "true"},
        {"qvk.obj.get_up_by_class(G, 'LUA_PROBE') == G", "true"},
        {"qvk.obj.get_down_by_class(A, 'lua_probe_sub') == S", "true"},
        {"qvk.obj.get_by_class(G, 'lua_probe_sub') == S", "true"},
        {"qvk.obj.get_branch_by_class(A, 'lua_probe_sub') == S", "true"},
        {"qvk.obj.get_branch_by_class_no_error(A, 'nothing')", "nil"},
        {"qvk.obj.get_branch_by_name_symbo(A, 'child_a') == C", "true"},
        {"#qvk.obj.get_branches(A)", "2"},
        {"#qvk.obj.get_branches(G)", "0"},
        {"qvk.obj.get_branchs_by_class(A, 'lua_probe')[1] == C", "true"},
        {"qvk.obj.get_root(G) == C", "true"},
        {"qvk.obj.is_ref(A)", "true"},
        {"qvk.obj.is_ref_no_error('x')", "false"},
        // A name holding a NUL byte is no object's, whatever comes before it.
        {"qvk.obj.get_no_error('probe_a\\0x')", "nil"},
        {"qvk.obj.get_with_ud('probe_a\\0')", "nil"},
        {"qvk.obj.get_down_no_error(A, 'grandchild\\0')", "nil"},
        {"qvk.obj.get_up_no_error(G, 'probe_a\\0')", "nil"},
        {"qvk.obj.get_up_by_class_no_error(G, 'lua_probe\\0')", "nil"},
        {"qvk.obj.get_down_by_class_no_error(A, 'lua_probe_sub\\0')", "nil"},
        {"qvk.obj.get_by_class_no_error(G, 'lua_probe_sub\\0')", "nil"},
        {"qvk.obj.get_branch_by_class_no_error(A, 'lua_probe_sub\\0')", "nil"},
        {"qvk.obj.get_branch_by_name_symbo_no_error(A, 'child_a\\0')", "nil"},
        {"qvk.obj.get_from_top_by_class_no_error('lua_probe\\0')", "nil"},
        {"qvk.obj.find_first_by_class_name('lua_probe_sub\\0')", "nil"},
    };
    for (const lua_expect_row& row : rows)
        EXPECT_EQ(eval(row.code), row.want) << row.code;
}

TEST_F(lua_obj_test, LookupErrors)
{
    // The wanted texts are parts of the messages, so a row can stop before a tail that varies.
    // `get_no_error(0)` raises as well: that form forgives a missing object, not the number 0. A
    // name with a NUL byte is quoted only up to that byte, yet it still fails to match the object
    // whose name comes before it.
    const lua_expect_row rows[] = {
        {"qvk.obj.get(0)", "obj_id should not be 0"},
        {"qvk.obj.get_no_error(0)", "obj_id should not be 0"},
        {"qvk.obj.get(2000000)", "can't find object number 2000000"},
        {"qvk.obj.get('nobody')", "can't find object named \"nobody\"."},
        {"qvk.obj.get_by_id('x')", "obj_id should not be 0"},
        {"qvk.obj.get_by_class_and_name_symbo('lua_probe', '')", "can't find object of class lua_probe"},
        {"qvk.obj.get_up(G, 5)", "can't find object up by number for now"},
        {"qvk.obj.get_down(A, 'nobody')", "can't find object down named \"nobody\"."},
        {"qvk.obj.get_from_top_by_class(true)", "name should not be null"},
        {"qvk.obj.get_branchs_by_class(G, 'lua_probe')", "can't find any branch of class lua_probe in object"},
        {"qvk.obj.get_branch_by_name_symbo(A, 'x')", "can't find branch of name symbolic x in object"},
        {"qvk.obj.get_class(0)", "ref 0x0 -> object ref should not be 0"},
        {"qvk.obj.get_class(param.get_ref(A, 'count'))", "this a param ref not an object ref as expected"},
        {"qvk.obj.get_class(true)", "at position 1 this is a lua_Boolean, not a reference number or a name"},
        {"qvk.obj.get_class('')", "at position 1 can't find object with an empty string."},
        {"qvk.obj.get_class()", "not the right arguments number : 0 instead of 1."},
        {"qvk.obj.get_class('probe_a\\0')", "at position 1 can't find object with ref or name \"probe_a\"."},
        {"qvk.obj.get_by_name('probe_a\\0')", "can't find object \"probe_a\"."},
        {"qvk.obj.get_by_class_and_name_symbo('lua_probe', 'grandchild\\0')",
         "can't find object of class lua_probe with symbolic_name \"grandchild\"."},
        {"qvk.obj.get_by_class_and_name_symbo('lua_probe\\0', 'grandchild')", "can't find object of class lua_probe"},
        {"qvk.obj.get_branchs_by_class(A, 'lua_probe\\0')", "can't find any branch of class lua_probe in object"},
        {"qvk.obj.get_by_name_symbo('probe_a\\0')", "can't find object with symbolic_name \"probe_a\"."},
        {"qvk.obj.create_by_cid('lua_probe', nil, 'probe_a\\0')",
         "at position 3 can't find object with ref or name \"probe_a\" ."},
    };
    for (const lua_expect_row& row : rows) {
        // Kept in a variable so that a failing row can show the message it really got.
        const std::string error = error_of(row.code);
        EXPECT_TRUE(text_has(error, row.want)) << row.code << " gave: " << error;
    }
}

// A lookup that misses every frame, with another name each time, from one
// script line: its error is printed once, then counted; another line is
// another place, printed in full after the count of the first.
TEST_F(lua_obj_test, AMissEveryFrameIsPrintedOncePerScriptLine)
{
    // Set up before the first miss, since the counts below rely on that first print being caught.
    print_probe probe;
    // `error_of` gives an empty text on each pass: this lookup prints its miss and raises nothing,
    // so the script goes on.
    for (int frame = 0; frame < 50; frame++)
        ASSERT_EQ(error_of("qvk.obj.find_first_by_class_name('no_class_' .. " + std::to_string(frame) + ")"), "");
    EXPECT_EQ(probe.count("find_first_by_class_name() : can't find object of class no_class_"), 1);
    // The one printed line belongs to frame 0. No later name contains `no_class_0`, as the numbers
    // carry no leading zeros.
    EXPECT_EQ(probe.count("can't find object of class no_class_0"), 1);
    // The newline puts the call on the second line of its chunk, which makes it another place than
    // the loop's calls.
    EXPECT_EQ(error_of("local n = 0\nqvk.obj.find_first_by_class_name('elsewhere')"), "");
    EXPECT_EQ(probe.count("can't find object of class elsewhere"), 1);
    // 50 misses, one printed in full, leave 49 for the count, which comes out when the other place
    // reports.
    EXPECT_EQ(probe.count("(repeated 49 times)"), 1);
}

TEST_F(lua_obj_test, Userdata)
{
    const std::string shown = "userdata for lua_probe(" + std::to_string(a->_id & OBJ_INDEX_MASK) + ")";
    EXPECT_EQ(eval("qvk.obj.get_with_ud('probe_a')"), shown);
    // Reading an unknown field gives 12, and writing `x = 3` does not change that. Two userdata
    // for the same object are not equal, unlike the references compared in the lookups. The
    // concatenation is tried with the userdata on either side, as Lua takes the metamethod from
    // whichever operand has it.
    const lua_expect_row rows[] = {
        {"qvk.obj.get_with_ud('probe_a').anything", "12"},
        {"qvk.obj.get_with_ud('probe_a').save(A)", "-1"},
        {"(function() local u = qvk.obj.get_with_ud('probe_a') u.x = 3 return u.x end)()", "12"},
        {"qvk.obj.get_with_ud('probe_a') .. 'x'", "unimplemented __concat() for Quorvel UserData"},
        {"'x' .. qvk.obj.get_with_ud('probe_a')", "unimplemented __concat() for Quorvel UserData"},
        {"qvk.obj.get_with_ud('probe_a') == qvk.obj.get_with_ud('probe_a')", "false"},
        {"qvk.obj.get_with_ud('nobody')", "nil"},
    };
    for (const lua_expect_row& row : rows)
        EXPECT_EQ(eval(row.code), row.want) << row.code;
    // The colon passes the userdata itself as first argument, which is refused because a reference
    // is expected. With a dot and an explicit A, the same function works.
    const std::string error = error_of("local u = qvk.obj.get_with_ud('probe_a') u:update()");
    EXPECT_TRUE(text_has(error, "at position 1 this is a lua_UserData, not a reference number")) << error;
    EXPECT_EQ(error_of("local u = qvk.obj.get_with_ud('probe_a') u.update(A)"), "");
    // A userdata outlives its object without reading it.
    EXPECT_EQ(error_of("U = qvk.obj.get_with_ud('grandchild')"), "");
    // Deleted from C++ while the Lua global U still holds the userdata, so turning U into text has
    // to notice that the object is gone.
    delete grandchild;
    grandchild = nullptr;
    EXPECT_TRUE(text_has(eval("U"), "deleted object"));
}

TEST_F(lua_obj_test, NamesAndParameterCopies)
{
    EXPECT_EQ(eval("qvk.obj.get_class(S)"), "lua_probe_sub");
    EXPECT_EQ(eval("qvk.obj.get_name_human(S)"), "Lua Probe Sub");
    EXPECT_EQ(eval("qvk.obj.get_name_ui(A)"), "nil");
    EXPECT_EQ(error_of("qvk.obj.set_name(A, 'Alpha')"), "");
    EXPECT_EQ(eval("qvk.obj.get_name_ui(A)"), "Alpha");
    EXPECT_EQ(eval("qvk.obj.get_filename(A)"), "nil");
    EXPECT_EQ(eval("type(qvk.obj.get_name(A))"), "string");
    EXPECT_EQ(error_of("qvk.obj.set_name_symbo(C, 'renamed')"), "");
    EXPECT_EQ(eval("qvk.obj.get_name_symbo(C)"), "renamed");
    EXPECT_TRUE(text_has(error_of("qvk.obj.set_name(A, nil)"), "at position 2 nil where string needed"));

    // Copies: all, a window, then across classes (refused).
    b->count = 7;
    // Each field gets a value different from the one in `a`, so the checks tell copied rows from
    // untouched ones. In row order they are count (0), ratio (1), big, and signed_value last.
    b->ratio = 2;
    b->big = 300;
    b->signed_value = -4;
    // The window 1, 1 covers ratio alone: count before it and big after it keep their 0.
    EXPECT_EQ(error_of("qvk.obj.set_param_from(A, B, 1, 1)"), "");
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->ratio, 2.0f);
    EXPECT_EQ(a->big, 0);
    // Here the two numbers are rows left out at the start and at the end. Skipping one of each
    // copies ratio and big, and leaves count and signed_value alone.
    EXPECT_EQ(error_of("qvk.obj.set_param_from_skip(A, B, 1, 1)"), "");
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->big, 300);
    EXPECT_EQ(a->signed_value, 0);
    // A skip at the end of -2^31 leaves nothing out at the end (no overflow).
    EXPECT_EQ(error_of("qvk.obj.set_param_from_skip(A, B, 1, -2^31)"), "");
    // The skip of one row at the start still holds, while the last row is now copied.
    EXPECT_EQ(a->count, 0);
    EXPECT_EQ(a->signed_value, -4);
    // Put back to 0 so that the -4 checked below can only come from the full copy.
    a->signed_value = 0;
    EXPECT_EQ(error_of("qvk.obj.set_param_from(A, B)"), "");
    EXPECT_EQ(a->count, 7);
    EXPECT_EQ(a->signed_value, -4);
    EXPECT_EQ(error_of("qvk.obj.set_param_from(A, B, 10, 50)"), "");  // kept inside both arrays
    print_probe probe;
    // The refusal is printed, not raised, so the script sees no error and the probe has to look
    // for the text.
    EXPECT_EQ(error_of("qvk.obj.set_param_from(S, B)"), "");
    EXPECT_TRUE(probe.has("Can't c_obj_ui::cpy_params_from() with object from different class"));
    EXPECT_EQ(error_of("qvk.obj.clear_param(A)"), "");
    EXPECT_EQ(a->count, 0);
    // Clearing goes back to the default of each row, which for ratio is 1 and not 0.
    EXPECT_EQ(a->ratio, 1.0f);
}

TEST_F(lua_obj_test, TreeMovesDeletionAndCreation)
{
    EXPECT_EQ(error_of("qvk.obj.set_root(G, A)"), "");
    EXPECT_EQ(grandchild->_root, a);
    EXPECT_EQ(child->get_nb_branch(), 0);
    // G hangs under A since the move above, so putting A under G would close a loop. The refusal
    // must leave the tree as it was.
    EXPECT_TRUE(text_has(error_of("qvk.obj.set_root(A, G)"), "under itself or its own branch"));
    EXPECT_EQ(grandchild->_root, a);
    EXPECT_TRUE(text_has(error_of("qvk.obj.set_root(A)"), "1 arguments instead of 2."));

    EXPECT_TRUE(text_has(error_of("qvk.obj.create_by_cid('nope')"), "can't create object nope"));
    EXPECT_EQ(error_of("N = qvk.obj.create_by_cid('lua_probe', nil, 'probe_b')"), "");
    EXPECT_EQ(eval("qvk.obj.get_root(N) == B"), "true");
    EXPECT_EQ(b->get_nb_branch(), 1);
    // Taken after N was made, so an equal count below means the refused creation left no live
    // object behind.
    const INT32 live = c_obj_ui::nb_live;
    EXPECT_EQ(eval("qvk.obj.create_by_cid('lua_probe', '')"), "nil");
    EXPECT_EQ(c_obj_ui::nb_live, live);
    EXPECT_TRUE(text_has(error_of("qvk.obj.create_by_cid('lua_probe', nil, 'nobody')"),
                         "at position 3 can't find object with ref or name \"nobody\" ."));
    EXPECT_EQ(error_of("qvk.obj.delete(N)"), "");
    EXPECT_EQ(b->get_nb_branch(), 0);
    // The global N keeps its old reference after the deletion, and using it raises an error
    // instead of reaching another object.
    EXPECT_TRUE(text_has(error_of("qvk.obj.get_class(N)"), "obj ref is invalid, the object was deleted"));
}

TEST_F(lua_obj_test, SavingAndTreeSaving)
{
    EXPECT_EQ(eval("qvk.obj.save(A)"), "-1");
    const std::filesystem::path folder = lua_test_folder();
    const std::string file = (folder / "probe.lua_probe").string();
    // The path goes in as a Lua global, so none of its characters need escaping inside the script
    // text.
    lua_pushstring(L, file.c_str());
    lua_setglobal(L, "FILE");
    // nil is the answer of a save that worked, in contrast to the -1 above, where no file was
    // given.
    EXPECT_EQ(error_of("param.set(A, 'count', 6) assert(qvk.obj.save(A, FILE) == nil)"), "");
    EXPECT_TRUE(std::filesystem::exists(file));
    // B gets 2 first, so the 6 found afterwards must have come from the file.
    EXPECT_EQ(error_of("param.set(B, 'count', 2) assert(qvk.obj.load(B, FILE) == nil)"), "");
    EXPECT_EQ(b->count, 6);
    // Both tree calls check the class of the object and refuse a probe, though each words it
    // differently.
    EXPECT_TRUE(text_has(error_of("qvk.obj.save_tree_to_file(A, FILE)"),
                         "object is not a layers or a module but of class lua_probe"));
    EXPECT_TRUE(text_has(error_of("qvk.obj.load_tree_from_file(A, FILE)"),
                         "at position 1 object is not from class layers but of class lua_probe"));
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

TEST_F(lua_obj_test, FocusSearchAndCommands)
{
    EXPECT_EQ(error_of("qvk.obj.set_focus(C)"), "");
    EXPECT_EQ(eval("qvk.obj.is_focus(C)"), "true");
    EXPECT_EQ(eval("qvk.obj.is_focus(A)"), "false");
    // Commands of a class that has none.
    EXPECT_EQ(eval("qvk.obj.do_command(A, 'go')"), "false");
    // An argument that is not a text gives nil, while an unknown command text gives false.
    EXPECT_EQ(eval("qvk.obj.do_command(A, true)"), "nil");
    EXPECT_EQ(eval("qvk.obj.enum_command(A)"), "nil");
    // An inactive object is neither updated nor drawn, and nothing raises.
    a->_active = 0;
    EXPECT_EQ(error_of("qvk.obj.update_then_draw(A)"), "");
    // Registry keys are signed in only while the switch is on.
    EXPECT_EQ(error_of("qvk.obj.set_searchable_by_filename(false) qvk.obj.set_filename(C, 'hidden.lua_probe')"), "");
    // `set_filename` ran with the switch off, so C's name finds nothing, but its symbolic name
    // still does.
    EXPECT_EQ(eval("qvk.obj.get_no_error(qvk.obj.get_name(C))"), "nil");
    EXPECT_EQ(eval("qvk.obj.get_by_name_symbo('child_a') == C"), "true");
    // The switch takes the number 1 as well as a boolean.
    EXPECT_EQ(error_of("qvk.obj.set_searchable_by_filename(1) qvk.obj.set_filename(G, 'shown.lua_probe')"), "");
    EXPECT_EQ(eval("qvk.obj.get(qvk.obj.get_name(G)) == G"), "true");
    EXPECT_EQ(eval("qvk.obj.get_filename(G)"), "shown.lua_probe");
    // The switch is static and outlives this fixture, so it is turned back on for the tests that
    // run later.
    c_obj_ui::set_searchable_by_filename(true);
    // A parameter reference given as the first index is refused.
    print_probe probe;
    // This refusal is printed too, so the error text stays empty and only the probe sees it.
    EXPECT_EQ(error_of("qvk.obj.set_param_from(A, B, param.get_ref(A, 'count'))"), "");
    EXPECT_TRUE(probe.has("is a ref not an index"));
}

}  // namespace
