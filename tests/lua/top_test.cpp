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
    double count_of(const std::string& call) { return lua_number(L, "return select('#', " + call + ")"); }
};

TEST_F(LuaTop, NamedValues)
{
    EXPECT_EQ(lua_run(L, "qvk.set('lua_top_x', true)"), "");
    EXPECT_EQ(lua_number(L, "return qvk.get('lua_top_x')"), 1);
    EXPECT_EQ(lua_run(L, "qvk.set('lua_top_y', 0.1)"), "");
    EXPECT_EQ(lua_number(L, "return qvk.get('lua_top_y')"), static_cast<double>(0.1f));  // single precision
    double value = 0;
    ASSERT_TRUE(named_real_get("lua_top_y", value));
    EXPECT_EQ(value, static_cast<double>(0.1f));
    EXPECT_EQ(count_of("qvk.get('lua_top_never_set')"), 0);
    EXPECT_NE(lua_run(L, "qvk.get('a', 'b')").find("not the right arguments number : 2 instead of 1."),
              std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.set(nil, 1)").find("at position 1 nil where string needed"), std::string::npos);
}

TEST_F(LuaTop, XmlFileAsTables)
{
    const std::string path = (lua_test_folder() / "one.xml").string();
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<!-- note -->\n<show name=\"demo\" fps=\"60\">hello</show>\n";
    EXPECT_EQ(lua_run(L, "T = qvk.xml_load_file('" + path + "')"), "");
    EXPECT_EQ(lua_number(L, "return T.n"), 1);
    EXPECT_EQ(lua_text(L, "return T.name"), "<nil>");  // the document is no element
    EXPECT_EQ(lua_text(L, "return T[1].name"), "show");
    EXPECT_EQ(lua_text(L, "return T[1].attr.name"), "demo");
    EXPECT_EQ(lua_text(L, "return T[1].attr.fps"), "60");
    EXPECT_EQ(lua_text(L, "return T[1][1]"), "hello");
    EXPECT_EQ(lua_number(L, "return T[1].n"), 1);

    // Nested elements keep document order; a missing file gives an empty table.
    std::ofstream(path) << "<a><b/>text<c k=\"v\"><d/></c></a>";
    EXPECT_EQ(lua_run(L, "T = qvk.xml_load_file('" + path + "')"), "");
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
    EXPECT_TRUE(probe.has("not the right arguments number : 1 instead of 0."));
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
    EXPECT_EQ(grid->get_cell(1, 2), "hello");
    EXPECT_EQ(lua_text(L, "return qvk.obj_get_str(D, 2, 3)"), "hello");
    EXPECT_EQ(lua_number(L, "return qvk.obj_get_real(D, 1, 1)"), 2.5);
    EXPECT_EQ(lua_number(L, "return qvk.obj_get_data(D, 1, 1)"), 2.5);
    EXPECT_EQ(lua_text(L, "return qvk.obj_get_data(D, 2, 3)"), "hello");
    EXPECT_EQ(lua_text(L, "return qvk.obj_get_str(D, 9, 9)"), "");  // outside: empty
    EXPECT_EQ(count_of("qvk.obj_get_data(D, 1, 3)"), 0);              // empty cell: nothing
    EXPECT_EQ(count_of("qvk.obj_get_data(D, 1, 40)"), 0);             // no row: nothing
    EXPECT_EQ(count_of("qvk.obj_get_real(D, 0, 1)"), 0);              // column 0: nothing
    EXPECT_EQ(lua_run(L, "qvk.obj_set_str(D, 0, 1, 'x')"), "");
    EXPECT_EQ(grid->get_cell(0, 0), "2.5");  // nothing written
    EXPECT_NE(lua_run(L, "qvk.obj_get_real(D, 1)").find("not the right arguments number : 2 instead of 3."),
              std::string::npos);
    // Only a data grid.
    lua_push_obj_ref(L, master);
    lua_setglobal(L, "X");
    EXPECT_NE(lua_run(L, "qvk.obj_get_str(X, 1, 1)").find("is not from class bdd_datagrid"), std::string::npos);
}

}  // namespace
