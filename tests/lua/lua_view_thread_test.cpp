// Scripts run on the view thread only: a contact function (as every hook)
// called there has every function of the program's tables and of Lua's own
// libraries, its errors reach the report with their text and traceback; an
// entry from any other thread is refused with one line and runs nothing.
// The contact hook that docs/scripting.md shows runs as it says.
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <lua.hpp>

#include "base/print_probe.h"
#include "common/case_folder.h"
#include "bdd/simulation/simulation_modules.h"
#include "lua/lua_call.h"
#include "lua/lua_obj.h"
#include "lua/lua_poid.h"
#include "lua/lua_state.h"
#include "lua/lua_wrap.h"
#include "lua_bdd_family_fixture.h"
#include "object/obj_ui.h"

namespace {

// Fixture of the view thread tests: both tables are plugged before the base SetUp() runs, and the
// thread that runs the test is marked as the view thread last. TearDown() undoes this in the
// opposite order, so nothing stays registered for the next test.
class lua_view_thread : public lua_bdd_family {
protected:
    void SetUp() override
    {
        poid_lua_plug();
        lua_obj_plug();
        lua_bdd_family::SetUp();
        c_obj_ui::tree_thread_set(true);
    }
    // The thread mark goes first and the registrars are emptied last, after the base has finished
    // with its state.
    void TearDown() override
    {
        c_obj_ui::tree_thread_set(false);
        lua_bdd_family::TearDown();
        lua_registrar_set("poid", nullptr);
        lua_registrar_set("obj", nullptr);
    }
    // Runs the global function `name` as a contact function (by reference),
    // on this thread or on a thread of its own; its answer.
    float run_contact(const char* name, bool other_thread = false)
    {
        lua_getglobal(L, name);
        // luaL_ref() pops the function and keeps it in the registry, so the stack is level again
        // and only a plain number has to reach the other thread.
        const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        float answer = 0;
        if (other_thread) {
            std::thread worker([ref, &answer] { answer = c_lua_wrap::do_table_fn_central(ref, 1, 2); });
            // The worker writes to the local answer through a reference, so the join has to come
            // before answer is read and before the reference is given back.
            worker.join();
        } else {
            answer = c_lua_wrap::do_table_fn_central(ref, 1, 2);
        }
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
        return answer;
    }
};

// Each call as a contact function would make it, its outcome in RAN[name]:
// "ran" or the error it raised.
const char* const CALLS =
    "function calls(a, b)\n"
    "  RAN = {}\n"
    "  local function try(name, f, ...)\n"
    "    local ok, why = pcall(f, ...)\n"
    "    RAN[name] = ok and 'ran' or tostring(why)\n"
    "  end\n"
    "  try('print', print, 'E2E contact print')\n"
    "  try('os.clock', os.clock)\n"
    "  try('rawset', rawset, {}, 'k', 1)\n"
    "  try('coroutine', function()\n"
    "    local co = coroutine.create(function(x) coroutine.yield(x + 1) end)\n"
    "    local ok, v = coroutine.resume(co, 1)\n"
    "    assert(ok and v == 2 and coroutine.status(co) == 'suspended')\n"
    "    assert(coroutine.wrap(function() return 3 end)() == 3)\n"
    "  end)\n"
    "  try('debug.traceback', function() assert(debug.traceback('x'):find('traceback', 1, true)) end)\n"
    "  try('os.getenv', os.getenv, 'HOME')\n"
    "  try('io.open', function() local f = assert(io.open(MADE_FILE, 'w')) f:write('made') f:close() end)\n"
    "  try('require', require, 'string')\n"
    "  try('loadstring', function() assert(loadstring('return 1')() == 1) end)\n"
    "  try('jit.status', jit.status)\n"
    "  try('qvk.obj.get_name', qvk.obj.get_name, MODULE)\n"
    "  try('qvk.bdd.get_point', qvk.bdd.get_point, MODULE, 1)\n"
    "  try('poid.set_fix_a', poid.set_fix_a, 1)\n"
    "  return 0.25\n"
    "end\n";

TEST_F(lua_view_thread, AContactFunctionOnTheViewThreadHasEveryFunction)
{
    const qvk_test::case_folder dir;
    c_obj_ui* module = new c_bdd_boid();
    ASSERT_NE(module, nullptr);
    // MODULE is looked up when calls() runs, not when it is defined; it has to be set before
    // run_contact().
    set_ref("MODULE", module);
    // The path becomes part of a Lua string in single quotes, so it must hold no quote and no
    // backslash.
    ASSERT_EQ(run("MADE_FILE = '" + dir.at("made.txt") + "'\n" + CALLS), "");
    // Every attempt goes through pcall, so one failure does not stop the others. The 0.25 of the
    // last line shows that calls() reached its end, as a contact function that fails answers 1.
    EXPECT_EQ(run_contact("calls"), 0.25f);
    for (const char* name : {"print", "os.clock", "rawset", "coroutine", "debug.traceback", "os.getenv", "io.open",
                             "require", "loadstring", "jit.status", "qvk.obj.get_name", "poid.set_fix_a"})
        EXPECT_EQ(text(std::string("RAN['") + name + "']"), "ran") << name;
    // A module with no point: the call raises its own error, not a refusal.
    EXPECT_FALSE(has(text("RAN['qvk.bdd.get_point']"), "refused")) << text("RAN['qvk.bdd.get_point']");
    // Looks at the disk as well as at RAN: the file exists only if io.open really ran.
    EXPECT_TRUE(std::ifstream(dir.at("made.txt")).good());
    delete module;
}

TEST_F(lua_view_thread, AHooksErrorReachesTheReportWithItsTextAndTraceback)
{
    master->traceback = true;
    const struct {
        const char* hook;
        const char* said;  // in the report
    } cases[] = {
        {"function(a, b) error('contact broke') end", "contact broke"},
        {"function(a, b) local t = nil return t.field end", "attempt to index"},
        {"function(a, b) return os.clock() + nil end", "attempt to perform arithmetic"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(std::string("broken = ") + c.hook), "");
        // Reset for each case, so that the reports of the cases before have no part in what this
        // probe sees.
        lua_error_flood_reset();
        print_probe probe;
        // A hook that raises gives no number of its own; the caller gets 1, the same answer as for
        // a refused entry.
        EXPECT_EQ(run_contact("broken"), 1.0f) << c.hook;
        EXPECT_TRUE(probe.has("ERROR PCALL : c_lua_wrap::do_table_fn_central")) << c.hook;
        EXPECT_TRUE(probe.has(c.said)) << c.hook;
        EXPECT_TRUE(probe.has("stack traceback")) << c.hook;
        // Lua gives this text when the message handler itself fails, which would hide the script's
        // own error.
        EXPECT_FALSE(probe.has("error in error handling")) << c.hook;
    }
}

TEST_F(lua_view_thread, AnEntryFromAnotherThreadIsRefusedWithOneLine)
{
    // Each of the three functions adds one to entered and answers something other than its refusal
    // does: 3 and 0.5 against 1, true against false.
    ASSERT_EQ(run("entered = 0 function counted(a, b) entered = entered + 1 return 3 end\n"
                  "poid.hook_is_repulse = function(i, j) entered = entered + 1 return 0.5 end\n"
                  "function qvk.dialog_hook() entered = entered + 1 return true end"),
              "");
    c_lua_wrap* wrapper = new c_lua_wrap();
    const char* const refusal = "lua_state_enter() can't run a script off the view thread: refused";
    // The lambdas capture nothing, so that they convert to plain function pointers; the wrapper
    // therefore comes as an argument, which only the entry for a script's text uses.
    const struct {
        const char* name;
        void (*call)(c_lua_wrap* wrapper);
    } entries[] = {
        {"a contact function", [](c_lua_wrap*) {
             // The lookup and the reference are made on the view thread; the other thread makes
             // the one call under test.
             lua_getglobal(lua_state, "counted");
             const int ref = luaL_ref(lua_state, LUA_REGISTRYINDEX);
             std::thread([ref] { EXPECT_EQ(c_lua_wrap::do_table_fn_central(ref, 1, 2), 1.0f); }).join();
             luaL_unref(lua_state, LUA_REGISTRYINDEX, ref);
         }},
        {"a hook by name", [](c_lua_wrap*) {
             // The thread is joined in the same statement, since destroying a std::thread that is
             // still joinable ends the program.
             std::thread([] { EXPECT_EQ(c_lua_wrap::do_fn_r_pass_ii(nullptr, 1, 2), 1.0f); }).join();
         }},
        {"a dialog hook", [](c_lua_wrap*) {
             std::thread([] { EXPECT_FALSE(c_lua_wrap::do_fn_b_pass_isi(1, 2)); }).join();
         }},
        {"a script's text", [](c_lua_wrap* w) {
             std::thread([w] { EXPECT_FALSE(w->set_script("entered = entered + 1", "other")); }).join();
         }},
        {"a lookup", [](c_lua_wrap*) {
             // The global counted exists, so false can only come from the refusal, not from a
             // missing name.
             std::thread([] { EXPECT_FALSE(lua_fn_exists("counted")); }).join();
         }},
    };
    for (const auto& e : entries) {
        lua_error_flood_reset();
        print_probe probe;
        e.call(wrapper);
        EXPECT_EQ(probe.count(refusal), 1) << e.name;
        // Together with the count above: one refusal and no other line, such as a second report
        // from the caller.
        EXPECT_EQ(probe.lines().size(), 1u) << e.name;
        // entered is not set back between the entries, so a script run by one of them would also
        // show in the checks after it.
        EXPECT_EQ(number("return entered"), 0) << e.name;
    }
    // On the view thread the same calls run.
    EXPECT_EQ(run_contact("counted"), 3.0f);
    EXPECT_EQ(c_lua_wrap::do_fn_r_pass_ii(nullptr, 1, 2), 0.5f);
    // From 0, counted and the repulse hook add one each, which gives 2.
    EXPECT_EQ(number("return entered"), 2);
    // Holds after refused and completed entries alike: none of them leaves the state marked as
    // entered.
    EXPECT_FALSE(lua_state_entered());
    delete wrapper;
}

TEST_F(lua_view_thread, TheContactHookOfTheGuideRunsAsItSays)
{
    std::ifstream in(std::string(QVK_SOURCE_DIR) + "/docs/scripting.md");
    ASSERT_TRUE(in.good());
    std::stringstream all;
    all << in.rdbuf();
    const std::string doc = all.str();
    EXPECT_EQ(doc.find("worker list"), std::string::npos) << "the guide still lists what a worker may call";
    // The marker, the line break and the opening fence must follow each other exactly like this in
    // the guide, or the search finds nothing.
    const std::string open = "<!-- contact hook -->\n```lua\n";
    const size_t from = doc.find(open);
    ASSERT_NE(from, std::string::npos) << "docs/scripting.md shows no contact hook";
    // Searching from behind the opening fence, as a search from the marker would find that fence
    // again.
    const size_t to = doc.find("```", from + open.size());
    ASSERT_NE(to, std::string::npos);
    const std::string hook = doc.substr(from + open.size(), to - from - open.size());
    c_obj_ui* module = new c_bdd_boid();
    // Set before the guide's chunk runs, so the name is there both while it loads and when the
    // hook is called.
    set_ref("FLOCK", module);
    ASSERT_EQ(run(hook), "");
    lua_getglobal(L, "poid");
    lua_getfield(L, -1, "hook_do_contact");
    ASSERT_TRUE(lua_isfunction(L, -1)) << hook;
    // Drops the function and the table poid below it.
    lua_pop(L, 2);
    print_probe probe;
    const INT32 ref = c_lua_wrap::get_table_fn_as_ref();
    // An answer of 1 is also what a failed hook gives, so it proves little alone; the error total
    // of 0 and the printed pair below show that the hook ran through.
    EXPECT_EQ(c_lua_wrap::do_table_fn_central(ref, 1, 2), 1.0f);
    c_lua_wrap::release_table_fn_ref(ref);
    EXPECT_EQ(master->error_total, 0) << hook;
    EXPECT_TRUE(probe.has("contact 1 2")) << hook;
    delete module;
}

}  // namespace
