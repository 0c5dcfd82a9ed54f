/*
 * Takes the shared Lua state through its life, from the first init through repeated init and
 * release to the full start-up with the built-in chunks. lua_state_init fills the global lua_state
 * and lua_state_release closes it and sets it back to null, so a test that opens the state also
 * has to release it. The start-up tests leave that to their fixture and run lua_startup in a
 * chosen current folder, because the script paths are relative to it. What the code printed is
 * read through a print_probe, and what Lua holds is read by running small chunks.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "lua/lua_fixture.h"
#include "lua/lua_state.h"
#include "lua/lua_wrap.h"
#include "object/object_model_fixture.h"

namespace {

// The release hook takes no arguments, so its count has to live outside the test; the test sets it
// to zero before use.
int released_streams = 0;
void count_stream_release()
{
    released_streams++;
}

// Runs the test body in another current folder; a temporary folder is
// removed afterwards.
class folder_scope {
public:
    // The old folder is saved before the body changes it. If the change throws, the destructor
    // does not run, and the process is still in its old folder.
    explicit folder_scope(const std::filesystem::path& folder, bool temporary = false)
        : _saved(std::filesystem::current_path()), _folder(folder), _temporary(temporary)
    {
        std::filesystem::current_path(folder);
    }
    ~folder_scope()
    {
        // Step out first, so that the folder being removed is no longer the current one.
        std::filesystem::current_path(_saved);
        if (_temporary)
            std::filesystem::remove_all(_folder);
    }

private:
    std::filesystem::path _saved;
    std::filesystem::path _folder;
    bool _temporary;
};

}  // namespace

TEST(LuaState, InitOpensLibrariesAndGlobalTables)
{
    print_probe probe;
    ASSERT_TRUE(lua_state_init());
    lua_State* L = lua_state;
    ASSERT_NE(L, nullptr);
    EXPECT_TRUE(probe.has("Lua opened : Lua 5.1"));
    EXPECT_TRUE(probe.has("starting load jit optimizer module"));
    EXPECT_TRUE(probe.has("Lua optimizer module loaded : LuaJIT 2.1.0-beta3"));
    EXPECT_EQ(lua_text(L, "return type(socket)"), "table");
    EXPECT_EQ(lua_text(L, "return type(mime)"), "table");
    EXPECT_EQ(lua_text(L, "return type(socket.gettime)"), "function");
    EXPECT_EQ(lua_text(L, "return type(mime.b64)"), "function");
    EXPECT_EQ(lua_text(L, "return type(__qvk_fn)"), "table");
    // Counted with pairs, since the # operator would miss entries stored under text keys.
    EXPECT_EQ(lua_number(L, "local n = 0 for _ in pairs(__qvk_fn) do n = n + 1 end return n"), 0);
    EXPECT_EQ(lua_text(L, "return qvk_error"), "");
    for (const char* library : {"string", "table", "math", "io", "os", "debug", "bit", "jit", "package"})
        EXPECT_EQ(lua_text(L, std::string("return type(") + library + ")"), "table") << library;
    // Neither the init nor the helpers may leave a value on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
    lua_state_release();
}

TEST(LuaState, SecondInitChangesNothing)
{
    ASSERT_TRUE(lua_state_init());
    lua_State* L = lua_state;
    // One mark among the globals and one inside qvk: a second init that rebuilt only the qvk table
    // would lose the second mark.
    ASSERT_EQ(lua_run(L, "marker = 42 qvk.marker = 7"), "");
    // Made after the first init, so that the line printed by that init is not seen here.
    print_probe probe;
    EXPECT_TRUE(lua_state_init());
    EXPECT_EQ(lua_state, L);
    EXPECT_FALSE(probe.has("Lua opened"));
    EXPECT_EQ(lua_number(L, "return marker"), 42);
    EXPECT_EQ(lua_number(L, "return qvk.marker"), 7);
    lua_state_release();
}

TEST(LuaState, ReleaseClosesAndANewInitBuildsAFreshState)
{
    released_streams = 0;
    lua_release_output_streams = count_stream_release;
    ASSERT_TRUE(lua_state_init());
    ASSERT_EQ(lua_run(lua_state, "marker = 42"), "");
    lua_state_release();
    EXPECT_EQ(lua_state, nullptr);
    EXPECT_EQ(released_streams, 1);
    // With lua_state already null the release must not call the hook again, so the count stays at
    // 1.
    lua_state_release();  // nothing to do
    EXPECT_EQ(released_streams, 1);
    // The hook is global and would go on counting the releases of later tests.
    lua_release_output_streams = nullptr;

    ASSERT_TRUE(lua_state_init());
    EXPECT_EQ(lua_text(lua_state, "return marker"), "<nil>");
    EXPECT_EQ(lua_text(lua_state, "return type(qvk.print)"), "function");
    lua_state_release();
}

TEST(LuaState, MissingSocketCoreIsReportedAndTheStateStillWorks)
{
    C_PCHAR saved = lua_socket_core_file;
    lua_socket_core_file = "/nonexistent/socket/core.so";
    print_probe probe;
    // A library already loaded by an earlier state stays loaded: only a
    // process that never loaded it sees the file name.
    ASSERT_TRUE(lua_state_init());
    lua_socket_core_file = saved;
    const bool loaded_before = lua_text(lua_state, "return type(socket)") == "table";
    if (!loaded_before) {
        EXPECT_TRUE(probe.has("/nonexistent/socket/core.so"));
    }
    // mime does not depend on the socket core file, so it has to load even when that file is
    // missing.
    EXPECT_EQ(lua_text(lua_state, "return type(mime)"), "table");
    EXPECT_EQ(lua_number(lua_state, "return 1 + 2"), 3);
    lua_state_release();
}

// The labels of the start-up steps of the scripting layer.
const char* const start_labels[] = {"g_lua_master", "g_lua_wrap_net", "lua_loop_before", "lua_loop30_load",
                                    "lua_loop_after"};

// Start-up from the program's start folder: the three built-in chunks run
// with the kernel folder's LOOP and strict modules.

class LuaStartup : public ::testing::Test {
protected:
    void SetUp() override { object_model_start(); }
    void TearDown() override
    {
        // The objects are stopped while the Lua state is still open, and the state is closed last.
        object_model_stop();
        lua_state_release();
    }
};

// The class check further down gives 6: q has x = 3 and y = 4, so the len inherited from P is 5,
// and the default z = 1 of Q is added.
TEST_F(LuaStartup, ChunksSetPathsLoadLoopAndDefineEvent)
{
    // The kernel folder is found by relative paths such as QVKKernel/lua/begin, so the current
    // folder must be the one that holds it. The scope ends with the test body, before TearDown
    // runs.
    folder_scope folder(std::filesystem::path(QVK_SOURCE_DIR) / "run");
    print_probe probe;
    lua_startup(true);
    lua_State* L = lua_state;
    ASSERT_NE(L, nullptr);
    ASSERT_NE(g_lua_master, nullptr);
    ASSERT_NE(g_lua_wrap_net, nullptr);
    ASSERT_NE(g_lua_wrap_startup, nullptr);
    EXPECT_EQ(probe.count("c_lua_wrap::c_init()"), 2);  // the debug line and the good news
    // Every step's label, once, at debug level.
    for (const char* label : start_labels) {
        EXPECT_EQ(probe.count(std::string("DBG-> ") + label), 1) << label;
        EXPECT_EQ(probe.count(std::string("VERBOSE-> ") + label), 0) << label;
    }
    EXPECT_TRUE(probe.has("c_lua_wrap::c_init() Done"));
    EXPECT_TRUE(probe.has("do_enter_in_main"));
    EXPECT_TRUE(probe.has("package.path forced to : "));
    EXPECT_EQ(probe.count("LOOP loaded from C++"), 1);
    EXPECT_EQ(probe.count("LOOP load from C++ failed"), 0);
    EXPECT_EQ(g_lua_master->error_total, 0);

    // Nothing is looked for in the current folder; the kernel's script
    // folders are on the path.
    EXPECT_EQ(lua_text(L, "return package.path"),
              "QVKKernel/lua/begin/?.lua;QVKKernel/lua/begin/loop-3.0/lua/?.lua");
    EXPECT_EQ(lua_text(L, "return package.cpath"), "");
    EXPECT_EQ(lua_text(L, "return type(oo)"), "table");
    EXPECT_EQ(lua_text(L, "return tostring(EVENT.hook('keyboard', 'down', 1, 2, 3, 4, 5))"), "false");

    // LOOP classes.
    EXPECT_EQ(lua_number(L, "local P = oo.class{ x = 0, y = 0 }\n"
                            "function P:len() return math.sqrt(self.x * self.x + self.y * self.y) end\n"
                            "local Q = oo.class({ z = 1 }, P)\n"
                            "local q = Q{ x = 3, y = 4 }\n"
                            "assert(oo.instanceof(q, P) and oo.instanceof(q, Q) and oo.isclass(P))\n"
                            "assert(oo.superclass(Q) == P and oo.classof(q) == Q)\n"
                            "return q:len() + q.z"),
              6);

    // strict: a function may assign only declared globals.
    EXPECT_NE(lua_run(L, "local function f() undeclared_from_function = 1 end f()").find(
                  "assign to undeclared global 'undeclared_from_function'"),
              std::string::npos);
    // Declaring the name first is what lets a function assign it; the assignment in f is the same
    // kind that was refused just above.
    EXPECT_EQ(lua_run(L, "qvk.lua.global.declare('later') local function f() later = 2 end f()"), "");
    EXPECT_EQ(lua_number(L, "return later"), 2);
    // Code at the top level of a chunk may create a global without declaring it, so ordinary
    // scripts can define their functions, and can replace EVENT as the next line does.
    EXPECT_EQ(lua_run(L, "top_level_global = 3"), "");
    EXPECT_EQ(lua_run(L, "EVENT = { hook = function() return true end }"), "");

    // The network wrapper takes texts only with their origin.
    EXPECT_TRUE(g_lua_wrap_net->origin_required);
}

TEST_F(LuaStartup, WithoutKernelFolderLoopIsMissingAndStartUpGoesOn)
{
    // An empty temporary folder has no QVKKernel, so the relative script paths lead nowhere. The
    // folder is deleted when the test body ends.
    folder_scope folder(lua_test_folder(), true);
    print_probe probe;
    lua_startup(false);
    ASSERT_NE(lua_state, nullptr);
    EXPECT_EQ(probe.count("c_lua_wrap::c_init()"), 1);  // only the good news
    // The step labels are not printed without the verbose start.
    for (const char* label : start_labels)
        EXPECT_EQ(probe.count(std::string("DBG-> ") + label), 0) << label;
    EXPECT_EQ(lua_text(lua_state, "return type(oo)"), "nil");
    EXPECT_EQ(probe.count("LOOP load from C++ failed"), 1);
    EXPECT_EQ(probe.count("LOOP loaded from C++"), 0);
    EXPECT_TRUE(probe.has("module 'loop/simple' not found"));
    EXPECT_TRUE(probe.has("do_enter_in_main"));
    // The second and third chunks failed (LOOP, then strict).
    EXPECT_EQ(g_lua_master->error_total, 2);
    // EVENT is still set up after two failed chunks, so a script can rely on it without LOOP or
    // strict.
    EXPECT_EQ(lua_text(lua_state, "return type(EVENT.hook)"), "function");
}
