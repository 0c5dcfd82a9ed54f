/*
 * Checks how the Lua API tables are built and how bindings report wrong arguments. Each test runs
 * short Lua chunks on the fixture's state `L` and compares the returned text, number or error
 * message. The registration helpers work on whatever table is on top of the Lua stack, so several
 * tests also check the stack height: a value left behind would shift what later code finds there.
 * One test replaces the fixture's state with a new one, because plugged registrars take effect
 * while a state is being built.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "base/print_probe.h"
#include "lua/lua_fixture.h"
#include "lua/lua_register.h"

namespace {

int binding_one(lua_State* L)
{
    // The C function's return value is the number of results it pushed, not the result itself;
    // both are 1 here.
    lua_pushnumber(L, 1);
    return 1;
}

}  // namespace

using LuaRegister = lua_test;

TEST_F(LuaRegister, QvkHasItsSubtablesAndTheGlobalTablesAreGlobals)
{
    for (const char* name : {"color", "obj", "file", "dir", "modules", "module", "layers", "layer", "camera", "fbo",
                             "lights", "material", "bdd", "deformer", "shading", "exp", "array", "video", "time",
                             "spy", "os", "script", "debug", "lua", "window", "midi", "menu", "net", "img", "mouse",
                             "clipboard", "math", "dadozidi", "tin"})
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.") + name + ")"), "table") << name;
    // `next` gives nil for an empty table, so these three must exist, as checked above, yet hold
    // nothing.
    for (const char* name : {"tin", "exp", "debug"})
        EXPECT_EQ(lua_text(L, std::string("return tostring(next(qvk.") + name + "))"), "nil") << name;
    // These tables are reached as plain globals and must not appear a second time under `qvk`.
    for (const char* name : {"param", "gol", "watchdog", "poid", "process"}) {
        EXPECT_EQ(lua_text(L, std::string("return type(") + name + ")"), "table") << name;
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.") + name + ")"), "nil") << name;
    }
    for (const char* name : {"add_mark", "push_range", "pop_range"})
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.spy.") + name + ")"), "function") << name;
    for (const char* name : {"print", "print_inverse", "print_error", "print_debug", "box_good", "box_warning",
                             "box_error", "box_error_lua", "box_ask", "box_dev"})
        EXPECT_EQ(lua_text(L, std::string("return type(qvk.") + name + ")"), "function") << name;
    // `lua_text` shows a nil result as `<nil>`; the "nil" compared above is the string that `type`
    // or `tostring` returned.
    EXPECT_EQ(lua_text(L, "return qvk.print_help"), "<nil>");
    EXPECT_EQ(lua_text(L, "return qvk_error"), "");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRegister, TableCreateChecksItsArguments)
{
    EXPECT_EQ(lua_text(L, "return type(table.create(4))"), "table");
    // The arguments only reserve room, so the new table still has length 0.
    EXPECT_EQ(lua_number(L, "local t = table.create(4, 2) return #t"), 0);
    // A numeric string is accepted, but '0' below is refused with the same message as 'abc'.
    EXPECT_EQ(lua_text(L, "return type(table.create('3'))"), "table");
    EXPECT_EQ(lua_text(L, "return type(table.create(-5))"), "table");
    const struct {
        const char* code;
        const char* message;
    } refused[] = {
        {"table.create('abc')", "test:1: at position 1 no number but a String"},
        {"table.create('0')", "at position 1 no number but a String"},
        {"table.create({})", "at position 1 no number but a Table"},
        {"table.create(nil)", "at position 1 no number but a Nil"},
        {"table.create(1, true)", "at position 2 no number but a Boolean"},
        {"table.create()", "not enough arguments : 0 instead of 1 at least."},
        {"table.create(1, 2, 3)", "too many arguments : 3 instead of 2."},
    };
    for (const auto& c : refused) {
        // `lua_run` returns an empty string on success, so a call that is wrongly accepted fails
        // the search below too.
        const std::string error = lua_run(L, c.code);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
    }
}

TEST_F(LuaRegister, FunctionsAndHelpTexts)
{
    // This table stays on top of the stack as the target of the registrations; the height of 1
    // checked afterwards shows they push nothing extra.
    lua_newtable(L);
    const lua_context context{L, "test"};
    lua_register_fn(context, "one", binding_one, "help of one");
    lua_register_fn(context, "bare", binding_one);
    const std::string long_name(300, 'n');
    lua_register_fn(context, long_name.c_str(), binding_one, "long help");
    EXPECT_EQ(lua_gettop(L), 1);
    lua_setglobal(L, "probe");
    EXPECT_EQ(lua_number(L, "return probe.one()"), 1);
    EXPECT_EQ(lua_text(L, "return probe.one_help"), "help of one");
    EXPECT_EQ(lua_text(L, "return probe.bare_help"), "<nil>");
    // The help key keeps only the first 240 characters of a name before "_help": the 300-character
    // name gives a key of 245, while the function itself stays under its full name.
    const std::string key = std::string(240, 'n') + "_help";
    EXPECT_EQ(lua_text(L, "return probe['" + key + "']"), "long help");
    EXPECT_EQ(lua_text(L, "return type(probe['" + long_name + "'])"), "function");
}

TEST_F(LuaRegister, RegistryTablesAreMadeOnce)
{
    const lua_context context{L, "test"};
    EXPECT_EQ(lua_registry_table(context, "qvk_test_meta"), 1);
    // The pointer is still good for comparison after the pop, because the registry keeps the table
    // alive.
    const void* first = lua_topointer(L, -1);
    lua_pop(L, 1);
    // 1 means the table was just made, 0 that it was already there; either way it is left on top
    // and must be popped.
    EXPECT_EQ(lua_registry_table(context, "qvk_test_meta"), 0);
    EXPECT_EQ(lua_topointer(L, -1), first);
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

namespace {

int os_answer(lua_State* L)
{
    lua_pushstring(L, "plugged");
    return 1;
}

void os_registrar(lua_State* L)
{
    const lua_binding list[] = {{"answer", os_answer, "answers"}};
    lua_register_subtable(L, "os", list, 1);
}

void careless_registrar(lua_State* L)
{
    lua_newtable(L);
    // With the new table on top, -2 is the parent table; the call pops the new table.
    lua_setfield(L, -2, "window");
    lua_pushnumber(L, 1);  // left behind
}

void poid_registrar(lua_State* L)
{
    const lua_binding list[] = {{"answer", os_answer, nullptr}};
    lua_register_global_table(L, "poid", list, 1);
}

}  // namespace

TEST_F(LuaRegister, PluggedRegistrarsBuildTheirTables)
{
    EXPECT_FALSE(lua_registrar_set("no_such_slot", os_registrar));
    ASSERT_TRUE(lua_registrar_set("os", os_registrar));
    ASSERT_TRUE(lua_registrar_set("window", careless_registrar));
    ASSERT_TRUE(lua_registrar_set("poid", poid_registrar));
    // The registrars run while the state is built, so the fixture's state is torn down and made
    // again after they are plugged.
    object_model_stop();
    lua_state_release();
    object_model_start();
    // Made before the state so that it catches what is printed during the build.
    print_probe probe;
    ASSERT_TRUE(lua_state_init());
    // The fixture's `L` still refers to the released state until it is set here.
    L = lua_state;
    master = new c_lua_master();
    // Unplugged so that states built by later tests do not use them; the tables already built
    // stay.
    lua_registrar_set("os", nullptr);
    lua_registrar_set("window", nullptr);
    lua_registrar_set("poid", nullptr);

    EXPECT_EQ(lua_text(L, "return qvk.os.answer()"), "plugged");
    EXPECT_EQ(lua_text(L, "return qvk.os.answer_help"), "answers");
    EXPECT_EQ(lua_text(L, "return poid.answer()"), "plugged");
    EXPECT_EQ(lua_text(L, "return type(qvk.window)"), "table");
    // The parent table plus the stray number make the 2 values reported.
    EXPECT_TRUE(probe.has("registrar of \"window\" left 2 values instead of 1"));
    // The builder went on with qvk on top: later tables are in place.
    EXPECT_EQ(lua_text(L, "return type(qvk.tin)"), "table");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRegister, SpyChecksItsArguments)
{
    const struct {
        const char* code;
        const char* message;
    } cases[] = {
        {"qvk.spy.push_range('a')", "not the right arguments number : 1 instead of 2."},
        {"qvk.spy.push_range(nil, 1)", "at position 1 nil where string needed"},
        {"qvk.spy.push_range('a', {})", "at position 2 no number but a Table"},
        {"qvk.spy.add_mark()", "not the right arguments number : 0 instead of 1."},
        {"qvk.spy.add_mark(nil)", "at position 1 nil where string needed"},
    };
    for (const auto& c : cases) {
        const std::string error = lua_run(L, c.code);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
    }
    EXPECT_EQ(lua_run(L, "qvk.spy.push_range('a', 3) qvk.spy.add_mark('m') qvk.spy.pop_range()"), "");
}
