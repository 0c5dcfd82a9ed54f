// Top-level qvk functions of the script layer (named values, XML loader,
// sleep, empty) and the tables script, time and lua.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <fstream>
#include <string>

#include "base/print_probe.h"
#include "lua/lua_fixture.h"
#include "lua/lua_register.h"
#include "lua/lua_top.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "lua/lua_check.h"

namespace {

// Fixture for the top-level functions. The registrars fill qvk while a state is being built, so
// they are plugged before the base SetUp makes one. They outlive the state, so TearDown empties
// their slots after the base has finished; otherwise states built by later tests would carry these
// functions too.
class LuaTop : public lua_test {
protected:
    void SetUp() override
    {
        lua_top_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        for (const char* slot : {"top_print", "top_xml", "script", "time", "lua", "window"})
            lua_registrar_set(slot, nullptr);
    }
    // Counts the values a call returns. This tells a call that returns nothing (0) from one that
    // returns nil (1), which reading the result as text or number would blur.
    double count_of(const std::string& call) { return lua_number(L, "return select('#', " + call + ")"); }
};

TEST_F(LuaTop, NamedValues)
{
    // A boolean is stored as a number, so true comes back as 1.
    EXPECT_EQ(lua_run(L, "qvk.set('lua_top_x', true)"), "");
    EXPECT_EQ(lua_number(L, "return qvk.get('lua_top_x')"), 1);
    EXPECT_EQ(lua_run(L, "qvk.set('lua_top_y', 0.1)"), "");
    EXPECT_EQ(lua_number(L, "return qvk.get('lua_top_y')"), static_cast<double>(0.1f));  // single precision
    double value = 0;
    // The C++ side reads the same store by the same name, and sees the same rounded value.
    ASSERT_TRUE(named_real_get("lua_top_y", value));
    EXPECT_EQ(value, static_cast<double>(0.1f));
    EXPECT_EQ(count_of("qvk.get('lua_top_never_set')"), 0);
    EXPECT_NE(lua_run(L, "qvk.get('a', 'b')").find("not the right arguments number : 2 instead of 1."),
              std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.set(nil, 1)").find("at position 1 nil where string needed"), std::string::npos);
}

// set takes its name and value from the last two arguments, whatever comes
// before them; with fewer than two the name is missing.
TEST_F(LuaTop, SetReadsTheLastTwoArguments)
{
    struct row {
        const char* code;
        const char* error;  // "" when the call stores
        const char* name;   // the name it stores
        double value;
    };
    // The name is the second argument from the end. With three arguments that is position 2, and
    // the error says so; with one or none there is no such position, and the error keeps the
    // relative -2.
    const row rows[] = {
        {"qvk.set('ignored', 'lua_top_last', 7)", "", "lua_top_last", 7},
        {"qvk.set({}, nil, 'lua_top_fourth', true)", "", "lua_top_fourth", 1},
        {"qvk.set('lua_top_alone')", "at position -2 nil where string needed", nullptr, 0},
        {"qvk.set()", "at position -2 nil where string needed", nullptr, 0},
        {"qvk.set('lua_top_x', nil, 3)", "at position 2 nil where string needed", nullptr, 0},
    };
    for (const row& r : rows) {
        const std::string error = lua_run(L, r.code);
        if (r.error[0] == 0)
            EXPECT_EQ(error, "") << r.code;
        else
            EXPECT_NE(error.find(r.error), std::string::npos) << r.code << " gave: " << error;
        // Rows that must fail store nothing, so they have no name to look up.
        if (r.name == nullptr)
            continue;
        double value = 0;
        ASSERT_TRUE(named_real_get(r.name, value)) << r.code;
        EXPECT_EQ(value, r.value) << r.code;
    }
    // A leading argument is not taken for a name, and a call that failed leaves no entry behind.
    double value = 0;
    EXPECT_FALSE(named_real_get("ignored", value));
    EXPECT_FALSE(named_real_get("lua_top_alone", value));
}

// Stands for the registrar of qvk.dir, the last before the top-level
// functions of the messages: it also lists, in stored_order, every name
// stored in qvk from then on.
void dir_then_record_stores(lua_State* L)
{
    // The table being filled is on top of the stack on entry and must be there again on return.
    // Each value pushed here is used up by the setfield or setglobal that follows it.
    lua_newtable(L);
    lua_setfield(L, -2, "dir");
    lua_newtable(L);
    lua_setglobal(L, "stored_order");
    lua_newtable(L);
    // On failure the error message lies above the unfinished metatable, so two values are popped
    // to leave the caller's table on top.
    if (luaL_loadstring(L, "return function(t, k, v) stored_order[#stored_order + 1] = k rawset(t, k, v) end") != 0) {
        lua_pop(L, 2);
        return;
    }
    // Running the chunk returns the inner function, and that becomes __newindex. Lua calls it only
    // for a key the table does not have yet, so a name stored twice is listed once. It stores with
    // rawset, as a plain assignment would call it again without end.
    lua_call(L, 0, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
}

TEST_F(LuaTop, TopLevelFunctionsAreStoredInTheirOrder)
{
    // The fixture's state was built without the recorder. The slot is set first and everything is
    // then restarted, so that the recorder is in place while the functions are stored.
    ASSERT_TRUE(lua_registrar_set("dir", dir_then_record_stores));
    object_model_stop();
    lua_state_release();
    object_model_start();
    const bool made = lua_state_init();
    // Emptied before the result is checked, so that a failed init does not leave the recorder to
    // later tests.
    lua_registrar_set("dir", nullptr);
    ASSERT_TRUE(made);
    // The old state is closed, so the fixture's pointers must move to the new state and a new
    // master.
    L = lua_state;
    master = new c_lua_master();

    const char* const expected[] = {
        "print",        "print_inverse", "print_error",  "print_debug",  "bell",         "box_error",
        "box_error_lua", "box_warning",  "box_good",     "box_ask",      "box_dev",      "set",
        "get",          "edit_dialog",   "obj_set_real", "obj_set_str",  "obj_get_real", "obj_get_str",
        "obj_get_data", "do_action",     "material_front_set_alpha",
    };
    // One list gives both texts: wanted is the expected order, "print print_inverse ...", and
    // names is the inside of a Lua set, "['print'] = true, ...".
    std::string wanted, names;
    for (const char* name : expected) {
        wanted += name;
        wanted += ' ';
        names += "['";
        names += name;
        names += "'] = true, ";
    }
    // The stored names that are the functions above, in their order.
    const std::string stored = lua_text(L, "local mine = {" + names +
                                               "} local out = '' for _, k in ipairs(stored_order) do "
                                               "if mine[k] then out = out .. k .. ' ' end end return out");
    // One comparison finds a missing name as well as a wrong order.
    EXPECT_EQ(stored, wanted);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaTop, XmlFileAsTables)
{
    const std::string path = (lua_test_folder() / "one.xml").string();
    // The temporary stream closes at the end of the statement, so the file is complete before Lua
    // reads it.
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<!-- note -->\n<show name=\"demo\" fps=\"60\">hello</show>\n";
    EXPECT_EQ(lua_run(L, "T = qvk.xml_load_file('" + path + "')"), "");
    // The XML declaration and the comment are not counted: show is the document's only child.
    EXPECT_EQ(lua_number(L, "return T.n"), 1);
    EXPECT_EQ(lua_text(L, "return T.name"), "<nil>");  // the document is no element
    EXPECT_EQ(lua_text(L, "return T[1].name"), "show");
    EXPECT_EQ(lua_text(L, "return T[1].attr.name"), "demo");
    EXPECT_EQ(lua_text(L, "return T[1].attr.fps"), "60");
    EXPECT_EQ(lua_text(L, "return T[1][1]"), "hello");
    // n counts children only, here the text; the two attributes are not in it.
    EXPECT_EQ(lua_number(L, "return T[1].n"), 1);

    // Nested elements keep document order; a missing file gives an empty table.
    std::ofstream(path) << "<a><b/>text<c k=\"v\"><d/></c></a>";
    EXPECT_EQ(lua_run(L, "T = qvk.xml_load_file('" + path + "')"), "");
    // The pieces are the element b, the text, the element c and the d inside c, which join to
    // "btextcd".
    EXPECT_EQ(lua_text(L, "return T[1][1].name .. T[1][2] .. T[1][3].name .. T[1][3][1].name"), "btextcd");
    EXPECT_EQ(lua_text(L, "return T[1][1].attr"), "<nil>");
    EXPECT_EQ(lua_number(L, "return qvk.xml_load_file('/nonexistent/none.xml').n"), 0);
    EXPECT_NE(lua_run(L, "qvk.xml_load_file(nil)").find("at position 1 nil where string needed"), std::string::npos);
}

TEST_F(LuaTop, ScriptTimeAndLuaTables)
{
    // No script wrapper runs this text.
    EXPECT_EQ(lua_text(L, "return qvk.script.get_name()"), "<nil>");
    EXPECT_EQ(count_of("qvk.script.get_name_full()"), 0);
    EXPECT_EQ(count_of("qvk.script.get_dir_name()"), 0);

    print_probe probe;
    const double t = lua_number(L, "return qvk.time.get_time_now(1)");
    EXPECT_GE(t, 0);
    // The extra argument is reported but the call still answers, unlike qvk.sleep below, which
    // raises on a wrong count.
    EXPECT_TRUE(probe.has("not the right arguments number : 1 instead of 0."));
    // Not strictly greater, since both calls may read the same clock value.
    EXPECT_GE(lua_number(L, "return qvk.time.get_time_now()"), t);

    EXPECT_EQ(lua_run(L, "qvk.lua.set_file_force_recheck(true)"), "");
    EXPECT_TRUE(master->force_recheck);
    EXPECT_EQ(lua_run(L, "qvk.lua.set_file_force_recheck(false)"), "");
    EXPECT_FALSE(master->force_recheck);

    EXPECT_EQ(lua_run(L, "qvk.empty(1, 2, 3) qvk.sleep(1)"), "");
    EXPECT_NE(lua_run(L, "qvk.sleep()").find("not the right arguments number : 0 instead of 1."), std::string::npos);
}

}  // namespace

namespace {

TEST_F(LuaTop, DataGridCells)
{
    c_bdd_datagrid* grid = c_obj_ui::obj_new<c_bdd_datagrid>(nullptr);
    ASSERT_NE(grid, nullptr);
    lua_push_obj_ref(L, grid);
    lua_setglobal(L, "D");
    EXPECT_EQ(lua_run(L, "qvk.obj_set_str(D, 2, 3, 'hello') qvk.obj_set_real(D, 1, 1, 2.5)"), "");
    // Lua counts columns and rows from 1 and the grid from 0, so cell 2, 3 in Lua is get_cell(1,
    // 2).
    EXPECT_EQ(grid->get_cell(1, 2), "hello");
    EXPECT_EQ(lua_text(L, "return qvk.obj_get_str(D, 2, 3)"), "hello");
    EXPECT_EQ(lua_number(L, "return qvk.obj_get_real(D, 1, 1)"), 2.5);
    // obj_get_data chooses the type by the content: the cell holding 2.5 comes back as a number,
    // the one holding hello as text.
    EXPECT_EQ(lua_number(L, "return qvk.obj_get_data(D, 1, 1)"), 2.5);
    EXPECT_EQ(lua_text(L, "return qvk.obj_get_data(D, 2, 3)"), "hello");
    EXPECT_EQ(lua_text(L, "return qvk.obj_get_str(D, 9, 9)"), "");  // outside: empty
    EXPECT_EQ(count_of("qvk.obj_get_data(D, 1, 3)"), 0);              // empty cell: nothing
    EXPECT_EQ(count_of("qvk.obj_get_data(D, 1, 40)"), 0);             // no row: nothing
    EXPECT_EQ(count_of("qvk.obj_get_real(D, 0, 1)"), 0);              // column 0: nothing
    EXPECT_EQ(lua_run(L, "qvk.obj_set_str(D, 0, 1, 'x')"), "");
    // The first cell still holds the 2.5 stored above, so column 0 was not taken for column 1.
    EXPECT_EQ(grid->get_cell(0, 0), "2.5");  // nothing written
    EXPECT_NE(lua_run(L, "qvk.obj_get_real(D, 1)").find("not the right arguments number : 2 instead of 3."),
              std::string::npos);
    // Only a data grid.
    lua_push_obj_ref(L, master);
    lua_setglobal(L, "X");
    EXPECT_NE(lua_run(L, "qvk.obj_get_str(X, 1, 1)").find("is not from class bdd_datagrid"), std::string::npos);
}

}  // namespace
