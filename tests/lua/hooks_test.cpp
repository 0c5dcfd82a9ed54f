/*
 * Drives the static hook calls of c_lua_wrap against small Lua scripts and checks what each
 * answers, prints and leaves behind. A test defines a hook with lua_run, calls it from C++ through
 * a do_fn_ function, then reads a Lua global with lua_text or lua_number to see which arguments
 * arrived. A print_probe tells whether a failure is reported or silent, and master->error_total
 * whether it was counted. Contact hooks go another way: a registry reference is taken first,
 * called by number, then released. The last tests cover nested calls and entries from other
 * threads.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "lua/lua_call.h"
#include "lua/lua_fixture.h"
#include "lua/lua_state.h"
#include "lua/lua_wrap.h"
#include "object/obj_ui.h"

namespace {

using LuaHooks = lua_test;

// Five distinct values, so that a swapped or dropped argument shows in the joined text that the
// hook records.
const INT32 event_values[5] = {1, 2, 3, 4, 5};

}  // namespace

// The event is consumed when the hook answers true or 2; 0, false, a string, no value and a raised
// error all leave it to the program.
TEST_F(LuaHooks, EventHookAnswers)
{
    const struct {
        const char* hook;
        bool consumed;
        const char* printed;  // a line the call prints, or null
    } cases[] = {
        {"function(t, s, a, b, c, d, e) return 2 end", true, nullptr},
        {"function() return true end", true, nullptr},
        {"function() return 0 end", false, nullptr},
        {"function() return false end", false, nullptr},
        {"function() return 'text' end", false, nullptr},
        {"function() end", false, "c_lua_wrap::do_fn_b_pass_ssiiiii() fn EVENT.hook() : no return value"},
        {"function() error('hook failed') end", false, "ERROR PCALL : c_lua_wrap::do_fn_b_pass_ssiiiii(\"EVENT.hook\")"},
    };
    for (const auto& c : cases) {
        // Each row replaces the whole EVENT table, so no hook of an earlier row can answer for
        // this one.
        ASSERT_EQ(lua_run(L, std::string("EVENT = { hook = ") + c.hook + " }"), "");
        print_probe probe;
        EXPECT_EQ(c_lua_wrap::do_fn_b_pass_ssiiiii("keyboard", "down", event_values), c.consumed) << c.hook;
        // Rows with a null line check the answer alone; they don't claim that the call was silent.
        if (c.printed) {
            EXPECT_TRUE(probe.has(c.printed)) << c.hook;
        }
        // The Lua stack must be level after every row, the raised error included: a value left by
        // each event would pile up over a long run.
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // The arguments in order.
    ASSERT_EQ(lua_run(L, "EVENT = { hook = function(...) seen = table.concat({...}, ',') return false end }"), "");
    c_lua_wrap::do_fn_b_pass_ssiiiii("mouse", "move", event_values);
    EXPECT_EQ(lua_text(L, "return seen"), "mouse,move,1,2,3,4,5");
    // No EVENT table at all.
    ASSERT_EQ(lua_run(L, "EVENT = nil"), "");
    // A missing EVENT table is reported, unlike the missing tables on a dotted path in the next
    // test, which are passed over in silence.
    print_probe probe;
    EXPECT_FALSE(c_lua_wrap::do_fn_b_pass_ssiiiii("keyboard", "down", event_values));
    EXPECT_TRUE(probe.has("c_lua_wrap::put_table_fn_on_stack() can't find table EVENT so neither member hook"));
    // The master's switch.
    EXPECT_FALSE(lua_event_hook_enabled());
    master->hook_event = true;
    EXPECT_TRUE(lua_event_hook_enabled());
}

TEST_F(LuaHooks, PathsFindFunctionsThroughTables)
{
    // qvk.bdd is emptied so that the first path finds its table but no member, while qvk.nothing
    // fails one step earlier. The hook adds its argument to calls, so a call that should not
    // happen shows in the sum.
    ASSERT_EQ(lua_run(L, "calls = 0 qvk.bdd = {} qvk.menu.hook = function(i) calls = calls + i end"), "");
    print_probe probe;
    c_lua_wrap::do_fn_pass_i(nullptr, nullptr, "qvk.bdd.hook_draw_multiple", 5);
    c_lua_wrap::do_fn_pass_i(nullptr, nullptr, "qvk.nothing.hook", 5);
    c_lua_wrap::do_fn_pass_i(nullptr, nullptr, "calls.field", 5);  // a number on the way
    EXPECT_TRUE(probe.quiet());
    EXPECT_EQ(lua_number(L, "return calls"), 0);
    c_lua_wrap::do_fn_pass_i(nullptr, nullptr, "qvk.menu.hook", 5);
    EXPECT_EQ(lua_number(L, "return calls"), 5);
    EXPECT_TRUE(lua_fn_exists("qvk.menu.hook"));
    EXPECT_FALSE(lua_fn_exists("qvk.bdd.hook_draw_multiple"));
    // The global calls exists but is a number: the answer is about a function at that path, not
    // about any value.
    EXPECT_FALSE(lua_fn_exists("calls"));
    EXPECT_EQ(lua_gettop(L), 0);

    // Segments of 255 characters are read, longer ones abandon the call.
    const std::string name255(255, 'a');
    const std::string name256(256, 'b');
    // Both keys hold the same function, so only the length of the name can make the calls differ:
    // the 255 character one takes calls from 5 to 6, the 256 character one leaves it at 6.
    ASSERT_EQ(lua_run(L, "t = {} t['" + name255 + "'] = function(i) calls = calls + i end t['" + name256 +
                             "'] = t['" + name255 + "']"),
              "");
    c_lua_wrap::do_fn_pass_i(nullptr, nullptr, ("t." + name255).c_str(), 1);
    EXPECT_EQ(lua_number(L, "return calls"), 6);
    c_lua_wrap::do_fn_pass_i(nullptr, nullptr, ("t." + name256).c_str(), 1);
    EXPECT_EQ(lua_number(L, "return calls"), 6);

    // A failing metamethod on the way only abandons the call, with one line.
    ASSERT_EQ(lua_run(L, "trap = setmetatable({}, { __index = function() error('trap') end })"), "");
    {
        print_probe probe;
        c_lua_wrap::do_fn_pass_i(nullptr, nullptr, "trap.hook", 1);
        EXPECT_TRUE(probe.has("c_lua_wrap::do_fn_pass_i() can't look up trap.hook: "));
        EXPECT_TRUE(probe.has("trap"));
    }
    // A lookup that fails is printed but not counted as a script error, whereas an error raised
    // inside a hook that runs is counted, as the repulse test shows.
    EXPECT_EQ(master->error_total, 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaHooks, TheCallerIsOnTheWrapperStack)
{
    ASSERT_EQ(lua_run(L, "function probe_caller() depth = 1 end"), "");
    c_lua_wrap* wrapper = new c_lua_wrap();
    // The lambda captures nothing, which lets it convert to a lua_CFunction. It samples the
    // wrapper stack while the hook runs, since the stack is empty again once the call has
    // returned.
    lua_register(L, "top_is_wrapper", [](lua_State* state) -> int {
        lua_pushboolean(state, lua_wrap_stack_top() != nullptr);
        return 1;
    });
    ASSERT_EQ(lua_run(L, "function qvk.hook_main_loop_begin(i) on_stack = top_is_wrapper() arg = i end"), "");
    c_lua_wrap::do_fn_pass_i(wrapper, wrapper, "qvk.hook_main_loop_begin", 0);
    EXPECT_EQ(lua_text(L, "return tostring(on_stack)"), "true");
    // Only the second pointer differs from the call before, so it is the one that decides whether
    // a wrapper is on the stack during the hook.
    c_lua_wrap::do_fn_pass_i(wrapper, nullptr, "qvk.hook_main_loop_begin", 0);
    EXPECT_EQ(lua_text(L, "return tostring(on_stack)"), "false");
    EXPECT_EQ(lua_wrap_stack_depth(), 0);
}

TEST_F(LuaHooks, HooksWithArguments)
{
    // All these hooks write to the one global got, so each result has to be read before the next
    // call overwrites it.
    ASSERT_EQ(lua_run(L, "function pair(i, j) got = i .. ',' .. j end\n"
                         "function qvk.hook_env_save_before(path) got = path end\n"
                         "function qvk.hook_quit(a, b) got = tostring(a) .. ',' .. tostring(b) end\n"
                         "poid.hook_do_create = function(i, j) got = 'create ' .. i .. ' ' .. j end\n"
                         "function qvk.tube_section(i, j, x, y, z) got = table.concat({i, j, x, y, z}, ' ') end\n"
                         "function qvk.dialog_hook(id, what, value) got = id .. ' ' .. what .. ' ' .. value\n"
                         "  return value ~= 'refuse' end"),
              "");
    c_lua_wrap::do_fn_pass_ii("pair", 3, 4);
    EXPECT_EQ(lua_text(L, "return got"), "3,4");
    c_lua_wrap::do_fn_pass_s("qvk.hook_env_save_before", "/env/path");
    EXPECT_EQ(lua_text(L, "return got"), "/env/path");
    // No name is passed here: the call itself goes to qvk.hook_quit. In the same way
    // do_fn_pass_ii_in_table looks its name up in poid, and the three dialog calls below go to
    // qvk.dialog_hook.
    c_lua_wrap::do_fn_pass_bb(true, false);
    EXPECT_EQ(lua_text(L, "return got"), "true,false");
    c_lua_wrap::do_fn_pass_ii_in_table(nullptr, "hook_do_create", 7, 8);
    EXPECT_EQ(lua_text(L, "return got"), "create 7 8");
    // These fractions are exact in binary, so the conversion from FLOAT32 to a Lua number and to
    // text adds no stray digits.
    const FLOAT32 point[3] = {0.5f, 1.5f, 2.5f};
    c_lua_wrap::do_fn_pass_iirrr(nullptr, "tube_section", 1, 2, point);
    EXPECT_EQ(lua_text(L, "return got"), "1 2 0.5 1.5 2.5");
    EXPECT_TRUE(c_lua_wrap::do_fn_b_pass_iss(9, "open", "string"));
    EXPECT_EQ(lua_text(L, "return got"), "9 open string");
    EXPECT_FALSE(c_lua_wrap::do_fn_b_pass_iss(9, "change_value", "refuse"));
    // The caller gives just an id and a number; the text change_value that the hook receives is
    // filled in by the call, here and in the integer form.
    EXPECT_TRUE(c_lua_wrap::do_fn_b_pass_isd(9, 0.25));
    EXPECT_EQ(lua_text(L, "return got"), "9 change_value 0.25");
    EXPECT_TRUE(c_lua_wrap::do_fn_b_pass_isi(9, 12));
    EXPECT_EQ(lua_text(L, "return got"), "9 change_value 12");
    // A missing poid member is silent.
    print_probe probe;
    c_lua_wrap::do_fn_pass_ii_in_table(nullptr, "hook_do_kill", 1, 2);
    EXPECT_TRUE(probe.quiet());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaHooks, RealAnswersAndTheirFailureValues)
{
    // 1.0 is the answer for every failure: no hook, a hook that raises an error, and a hook that
    // returns nothing. The working hook gives 1 / 4 = 0.25, which can't be mistaken for it.
    EXPECT_EQ(c_lua_wrap::do_fn_r_pass_ii(nullptr, 1, 2), 1.0f);  // no hook
    ASSERT_EQ(lua_run(L, "poid.hook_is_repulse = function(i, j) return i / j end"), "");
    EXPECT_EQ(c_lua_wrap::do_fn_r_pass_ii(nullptr, 1, 4), 0.25f);
    ASSERT_EQ(lua_run(L, "poid.hook_is_repulse = function() error('repulse failed') end"), "");
    print_probe probe;
    EXPECT_EQ(c_lua_wrap::do_fn_r_pass_ii(nullptr, 1, 4), 1.0f);
    EXPECT_EQ(master->error_total, 1);
    ASSERT_EQ(lua_run(L, "poid.hook_is_repulse = function() end"), "");
    c_lua_wrap* module = new c_lua_wrap();
    EXPECT_EQ(c_lua_wrap::do_fn_r_pass_ii(module, 1, 4), 1.0f);
    EXPECT_TRUE(probe.has("c_lua_wrap::do_fn_r_pass_ii()  fn poid.hook_is_repulse() : no return value"));

    // Filled with 9 so that the zeros checked next must have been written by the failing call: the
    // output is cleared even when there is no function.
    FLOAT32 out[4] = {9, 9, 9, 9};
    EXPECT_FALSE(c_lua_wrap::do_fn_fn_pass_i("no_placer", 3, out));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
    ASSERT_EQ(lua_run(L, "function placer(i) return i, i + 1, i + 2, i + 3 end"), "");
    EXPECT_TRUE(c_lua_wrap::do_fn_fn_pass_i("placer", 3, out));
    EXPECT_EQ(out[0], 3.0f);
    EXPECT_EQ(out[3], 6.0f);
    ASSERT_EQ(lua_run(L, "function placer(i) error('no place') end"), "");
    EXPECT_FALSE(c_lua_wrap::do_fn_fn_pass_i("placer", 3, out));
    EXPECT_TRUE(probe.has("ERROR PCALL : c_lua_wrap::do_fn_fn_pass_i "));
    // The successful call before left 4 here (3 + 1), so a zero proves that a raised error clears
    // the old result too.
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaHooks, ReturnedValuesAreReportedWhenAsked)
{
    master->verbose_return = true;
    ASSERT_EQ(lua_run(L, "EVENT = { hook = function() return 'seen it' end }"), "");
    print_probe probe;
    c_lua_wrap::do_fn_b_pass_ssiiiii("window", "size", event_values);
    EXPECT_TRUE(probe.has("EVENT(\"hook\") returned"));
    EXPECT_TRUE(probe.has("seen it"));
    EXPECT_EQ(master->error_total, 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaHooks, ContactHookByReference)
{
    // -2 is Lua's LUA_NOREF. It stands for no contact hook, and calling through it gives the
    // neutral 1.0, so a caller needs no check of its own.
    EXPECT_EQ(c_lua_wrap::get_table_fn_as_ref(), -2);
    EXPECT_EQ(c_lua_wrap::do_table_fn_central(-2, 1, 2), 1.0f);
    ASSERT_EQ(lua_run(L, "poid.hook_do_contact = function(i, j) return i * j end"), "");
    const INT32 ref = c_lua_wrap::get_table_fn_as_ref();
    ASSERT_GT(ref, 0);
    // Each step takes a reference of its own and releases it at its end.
    const INT32 again = c_lua_wrap::get_table_fn_as_ref();
    EXPECT_NE(again, ref);
    c_lua_wrap::release_table_fn_ref(again);
    // The registry slot is read directly, because calling through a released reference would not
    // be a valid way to test it. The value pushed here is popped below to keep the stack level.
    lua_rawgeti(L, LUA_REGISTRYINDEX, again);
    EXPECT_FALSE(lua_isfunction(L, -1)) << "a released reference holds the function no more";
    lua_pop(L, 1);
    // Releasing -2 does nothing, and the reference still held goes on working: 3 * 4 = 12.
    c_lua_wrap::release_table_fn_ref(-2);
    EXPECT_EQ(c_lua_wrap::do_table_fn_central(ref, 3, 4), 12.0f);
    ASSERT_EQ(lua_run(L, "poid.hook_do_contact = function(i, j) end"), "");
    const INT32 second = c_lua_wrap::get_table_fn_as_ref();
    print_probe probe;
    EXPECT_EQ(c_lua_wrap::do_table_fn_central(second, 3, 4), 1.0f);
    EXPECT_TRUE(probe.has(": no return value"));
    ASSERT_EQ(lua_run(L, "poid = nil"), "");
    EXPECT_EQ(c_lua_wrap::get_table_fn_as_ref(), -2);
    EXPECT_TRUE(probe.has("c_lua_wrap::get_table_fn_as_ref() can't find table poid so neither member hook_do_contact"));
    EXPECT_EQ(lua_gettop(L), 0);

    // Reference -2 answers without entering the state, from any thread.
    c_obj_ui::tree_thread_set(true);
    float answer = 0;
    {
        print_probe quiet;
        // A refused entry would answer 1.0 as well, so the value alone proves nothing; the absence
        // of a "refused" line is what shows that the state was not asked for. The join comes
        // before answer is read.
        std::thread([&answer] { answer = c_lua_wrap::do_table_fn_central(-2, 1, 2); }).join();
        EXPECT_FALSE(quiet.has("refused"));
    }
    c_obj_ui::tree_thread_set(false);
    EXPECT_EQ(answer, 1.0f);
}

// A contact function that, through a call of its own, has another contact
// function called (a contact hook updating another boid module) runs it on
// the same thread, inside its own call.
TEST_F(LuaHooks, AContactCallNestedInAnotherRunsInsideIt)
{
    // Static, since the C function below must capture nothing and still reach the reference.
    static INT32 inner = -2;
    ASSERT_EQ(lua_run(L, "inner_contact = function(i, j) return i + j end"), "");
    lua_getglobal(L, "inner_contact");
    // luaL_ref pops the function it stores, so the stack is level again.
    inner = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, [](lua_State* state) -> int {
        lua_pushnumber(state, c_lua_wrap::do_table_fn_central(inner, 2, 5));
        return 1;
    });
    lua_setglobal(L, "call_inner");
    ASSERT_EQ(lua_run(L, "poid.hook_do_contact = function(i, j) return call_inner() * i end"), "");
    const INT32 ref = c_lua_wrap::get_table_fn_as_ref();
    ASSERT_GT(ref, 0);
    // The inner call gives 2 + 5 = 7 and the outer one multiplies it by 3.
    EXPECT_EQ(c_lua_wrap::do_table_fn_central(ref, 3, 0), 21.0f);
    EXPECT_EQ(c_lua_wrap::do_table_fn_central(inner, 1, 1), 2.0f);
    // After nested calls the outermost return must leave the state marked as not entered.
    EXPECT_FALSE(lua_state_entered());
    c_lua_wrap::release_table_fn_ref(ref);
    luaL_unref(L, LUA_REGISTRYINDEX, inner);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Every entry into the state from a thread other than the view thread is
// refused before it touches the state, whatever the master's do_lock says:
// the calls answer their failure values, the view thread's own entries
// meanwhile run whole.
class LuaThreads : public lua_test, public ::testing::WithParamInterface<bool> {};

TEST_P(LuaThreads, EntriesFromOtherThreadsAreRefused)
{
    master->do_lock = GetParam();
    // Each hook returns something other than its call's failure value (true against false, 2 and
    // 0.5 against 1.0), so an entry that got through can't pass for a refused one.
    ASSERT_EQ(lua_run(L, "total = 0\n"
                         "function work(n) total = total + 1 end\n"
                         "function qvk.dialog_hook(id, what, v) work(id) return true end\n"
                         "poid.hook_do_contact = function(i, j) work(i) return 2 end\n"
                         "poid.hook_is_repulse = function(i, j) work(i) return 0.5 end"),
              "");
    // The reference and the wrapper are made before the threads start, which then only share them.
    const INT32 ref = c_lua_wrap::get_table_fn_as_ref();
    c_lua_wrap* wrapper = new c_lua_wrap();
    c_obj_ui::tree_thread_set(true);
    constexpr int ROUNDS = 200;
    std::vector<std::thread> threads;
    // Counted by three threads at once, hence atomic; the view thread checks the sum after the
    // join.
    std::atomic<int> answered{0};
    for (int t = 0; t < 3; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < ROUNDS; i++) {
                if (c_lua_wrap::do_fn_b_pass_isi(t, i))
                    answered++;
                if (c_lua_wrap::do_table_fn_central(ref, t, i) != 1.0f)
                    answered++;
                if (c_lua_wrap::do_fn_r_pass_ii(nullptr, i, 1) != 1.0f)
                    answered++;
                if (wrapper->set_script("work(0)", "threaded"))
                    answered++;
            }
        });
    // The view thread's own entries meanwhile.
    for (int i = 0; i < ROUNDS; i++)
        EXPECT_EQ(c_lua_wrap::do_table_fn_central(ref, 1, i), 2.0f);
    // Joined before the thread check is switched off and before the counters are read, so no
    // thread is still calling by then.
    for (std::thread& thread : threads)
        thread.join();
    c_obj_ui::tree_thread_set(false);
    EXPECT_EQ(answered, 0);
    // One call of work for each of the view thread's 200 rounds; a single entry from another
    // thread would raise the total.
    EXPECT_EQ(lua_number(L, "return total"), ROUNDS);
    EXPECT_EQ(master->error_total, 0);
    EXPECT_EQ(lua_gettop(L), 0);
    c_lua_wrap::release_table_fn_ref(ref);
    // Deleted after the join, because the threads call set_script on it.
    delete wrapper;
}

INSTANTIATE_TEST_SUITE_P(DoLock, LuaThreads, ::testing::Values(true, false));
