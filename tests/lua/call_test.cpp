#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>

#include "base/print_probe.h"
#include "lua/lua_call.h"
#include "lua/lua_fixture.h"
#include "lua/lua_wrap.h"
#include "object/root.h"

namespace {

class LuaCall : public lua_test {
protected:
    // Loads the text as chunk `name` and calls it the way the system does;
    // the status, with the error value on top on failure.
    int call_chunk(const std::string& code, const char* name)
    {
        const lua_context context{L, "test"};
        const int status = lua_load_chunk(context, code.c_str(), code.size(), name);
        if (status != 0)
            return status;
        return lua_pcall_report(context, 0, 0);
    }
    void report(const char* kind)
    {
        lua_report_call_error(lua_context{L, "test"}, kind, "runtime error", nullptr, nullptr);
    }
};

std::string repeat_lines(int n)
{
    std::string text;
    for (int i = 0; i < n; i++)
        text += "\n";
    return text;
}

}  // namespace

TEST_F(LuaCall, ErrorPositionShowsTheQuotedChunkName)
{
    print_probe probe;
    const int status = call_chunk(repeat_lines(11) + "error('boom at twelve')", "x.lua");
    ASSERT_EQ(status, LUA_ERRRUN);
    lua_traceback_text();
    EXPECT_EQ(lua_error_line(), 12);
    EXPECT_STREQ(lua_error_file(), "x.lua");
    report("PCALL");
    EXPECT_TRUE(probe.has("\"x.lua\":12: boom at twelve"));
    EXPECT_FALSE(probe.has("[string "));
    EXPECT_TRUE(probe.has("ERROR PCALL : runtime error "));
    EXPECT_EQ(master->error, 1);
    EXPECT_EQ(master->error_total, 1);
    EXPECT_TRUE(master->force_recheck);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(lua_traceback_count(), 0);  // cleared by the report
}

TEST_F(LuaCall, DeepFailureKeeps64LevelsAndSaysSoOnce)
{
    print_probe probe;
    const int status = call_chunk("local function down(n) if n == 0 then error('deep') end return down(n - 1) + 1 end\n"
                                  "down(100)",
                                  "deep.lua");
    ASSERT_EQ(status, LUA_ERRRUN);
    EXPECT_EQ(lua_traceback_count(), 64);
    EXPECT_EQ(probe.count("Lua traceback support only 64 level in Quorvel skipping the rest"), 1);
    // 64 entries, one line feed after each.
    const std::string text = lua_traceback_text();
    int entries = 0;
    for (size_t at = text.find("\n"); at != std::string::npos; at = text.find("\n", at + 1))
        if (at + 1 >= text.size() || text[at + 1] != '\t')
            entries++;
    EXPECT_EQ(entries, 64);
    EXPECT_EQ(lua_error_line(), 1);
    report("PCALL");
    EXPECT_EQ(master->error_total, 1);
}

// A call without traceback carries no records, not even those an earlier
// failure left unreported: its report shows no other call's functions.
TEST_F(LuaCall, WithoutTracebackNoRecordsAreKept)
{
    master->traceback = true;
    ASSERT_EQ(call_chunk("local function earlier_site() error('left') end earlier_site()", "left.lua"), LUA_ERRRUN);
    EXPECT_GT(lua_traceback_count(), 0);
    lua_settop(L, 0);

    master->traceback = false;
    master->error_trig_dialog = true;
    box_recorder::start();
    ASSERT_EQ(call_chunk("error('plain')", "plain.lua"), LUA_ERRRUN);
    EXPECT_EQ(lua_traceback_count(), 0);
    const std::string message = lua_tostring(L, -1);
    EXPECT_EQ(message.find("stack traceback"), std::string::npos);
    report("PCALL");
    EXPECT_EQ(box_recorder::count, 1);
    EXPECT_NE(box_recorder::text.find("plain"), std::string::npos) << box_recorder::text;
    EXPECT_EQ(box_recorder::text.find("earlier_site"), std::string::npos) << box_recorder::text;
}

TEST_F(LuaCall, MessagesAreSplitAtControlBytes)
{
    print_probe probe;
    lua_pushstring(L, "left\tright");
    lua_report_error(lua_context{L, "test"}, "split", true);
    EXPECT_TRUE(probe.has("left"));
    EXPECT_TRUE(probe.has("right"));
    EXPECT_FALSE(probe.has("left\tright"));
    // A UTF-8 letter is kept: the segment goes on through it.
    lua_pushstring(L, "caf\xc3\xa9 cr\xc3\xa8me ok");
    lua_report_error(lua_context{L, "test"}, "accent", true);
    EXPECT_TRUE(probe.has("caf\xc3\xa9 cr\xc3\xa8me ok"));
    EXPECT_STREQ(lua_report_collect(), "caf\xc3\xa9 cr\xc3\xa8me ok\n");
    EXPECT_EQ(master->error_total, 2);
    // Nothing on top: the line alone, nothing popped.
    lua_pushnumber(L, 5);
    lua_pushnil(L);
    lua_report_error(lua_context{L, "test"}, "nil on top", true);
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
}

TEST_F(LuaCall, ReportsOfHugeMessagesStopAfterTheMark)
{
    std::string message;
    for (int i = 0; i < 2000; i++)
        message += "line " + std::to_string(i) + "\n";
    lua_pushstring(L, message.c_str());
    lua_report_error(lua_context{L, "test"}, "huge", true);
    const size_t length = std::strlen(lua_report_collect());
    EXPECT_GT(length, static_cast<size_t>(LUA_COLLECT_MARK));
    EXPECT_LT(length, static_cast<size_t>(LUA_COLLECT_MARK) + 32);
}

// Segments longer than the collect buffer, the first alone or with more
// after it: the buffer takes what its room holds, cut before a UTF-8
// letter rather than inside it, and nothing past it.
TEST_F(LuaCall, SegmentsLongerThanTheCollectBufferAreCutToItsRoom)
{
    const std::string ascii(20000, 'A');
    std::string accented;
    while (accented.size() < 20000)
        accented += "\xc3\xa9";
    const struct {
        const char* name;
        std::string message;
        char expected_byte;
    } cases[] = {
        {"one segment", ascii, 'A'},
        {"one segment then a second", ascii + "\n" + std::string(3000000, 'B'), 'A'},
        {"one segment then many", ascii + "\nstack traceback:\n\t[C]: in function 'error'\n", 'A'},
        {"accented letters", accented + "\nmore", '\xc3'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lua_pushlstring(L, c.message.data(), c.message.size());
        lua_report_error(lua_context{L, "test"}, c.name, true);
        const std::string collect = lua_report_collect();
        ASSERT_GT(collect.size(), static_cast<size_t>(LUA_COLLECT_MARK));
        EXPECT_LT(collect.size(), static_cast<size_t>(16 * 1024));
        EXPECT_EQ(collect.back(), '\n');
        EXPECT_EQ(collect.find('\n'), collect.size() - 1) << "only the first segment fits";
        EXPECT_EQ(collect.front(), c.expected_byte);
        // No letter of two bytes is cut in half.
        if (c.expected_byte != 'A') {
            EXPECT_EQ((collect.size() - 1) % 2, 0u);
        }
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaCall, ErrorDialogAndNoMoreError)
{
    master->error_trig_dialog = true;
    box_recorder::start();  // OK
    ASSERT_EQ(call_chunk(repeat_lines(2) + "error('shown')", "dialog.lua"), LUA_ERRRUN);
    report("dialog.lua");
    EXPECT_EQ(box_recorder::count, 1);
    EXPECT_EQ(box_recorder::title, "Quorvel LUA ERROR dialog.lua : runtime error ");
    EXPECT_NE(box_recorder::text.find("shown"), std::string::npos);
    EXPECT_EQ(box_recorder::text.find("stack traceback"), std::string::npos);
    EXPECT_TRUE(master->error_trig_dialog);

    box_recorder::start(0);  // "No More Error"
    ASSERT_EQ(call_chunk("error('refused')", "dialog.lua"), LUA_ERRRUN);
    report("dialog.lua");
    EXPECT_EQ(box_recorder::count, 1);
    EXPECT_FALSE(master->error_trig_dialog);
    ASSERT_EQ(call_chunk("error('quiet')", "dialog.lua"), LUA_ERRRUN);
    report("dialog.lua");
    EXPECT_EQ(box_recorder::count, 1);  // no more dialogs
    EXPECT_EQ(master->error_total, 3);
}

TEST_F(LuaCall, InlineScriptDialogShowsTheScript)
{
    master->error_trig_dialog = true;
    box_recorder::start();
    c_lua_wrap* wrapper = new c_lua_wrap();
    wrapper->set_script("local x = 1\nerror('inline failure')", "net");
    EXPECT_EQ(box_recorder::count, 1);
    EXPECT_NE(box_recorder::text.find("inline failure"), std::string::npos);
    EXPECT_NE(box_recorder::text.find("in\nlocal x = 1\nerror('inline failure')"), std::string::npos);
}

TEST_F(LuaCall, SuccessfulReturnsAreReportedButNeverCountedAsErrors)
{
    master->verbose_return = true;
    master->error_trig_dialog = true;
    box_recorder::start();
    print_probe probe;
    c_lua_wrap* wrapper = new c_lua_wrap();
    wrapper->set_script("return 'all fine'", "fine.lua");
    EXPECT_TRUE(probe.has("fine.lua returned"));
    EXPECT_TRUE(probe.has("all fine"));
    EXPECT_EQ(master->error, 0);
    EXPECT_EQ(master->error_total, 0);
    EXPECT_FALSE(master->force_recheck);
    EXPECT_EQ(box_recorder::count, 0);
    EXPECT_EQ(lua_gettop(L), 0);

    lua_pushstring(L, "value");
    lua_report_returned_arg(lua_context{L, "test"}, "poid", "hook");
    EXPECT_TRUE(probe.has("poid(\"hook\") returned"));
    EXPECT_EQ(master->error_total, 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaCall, PcallAndCompilePrints)
{
    master->print_pcall = true;
    master->print_compile = true;
    print_probe probe;
    c_lua_wrap* wrapper = new c_lua_wrap();
    wrapper->set_script("local a = 1", "Printed.lua");
    EXPECT_TRUE(probe.has("Lua compile Printed.lua"));
    EXPECT_TRUE(probe.has("pcall by Printed.lua"));
    // A file's chunk is named with Lua's "@": the line names the file alone.
    const char text[] = "local b = 2";
    ASSERT_EQ(lua_load_chunk(lua_context{L, "test"}, text, sizeof text - 1, "@scripts/Filed.lua"), 0);
    lua_pop(L, 1);
    EXPECT_TRUE(probe.has("Lua compile scripts/Filed.lua"));
    EXPECT_FALSE(probe.has("Lua compile @"));
}

TEST_F(LuaCall, CompileFailureLeavesTheMessage)
{
    const lua_context context{L, "test"};
    print_probe probe;
    const std::string code = "local = 1";
    EXPECT_NE(lua_load_chunk(context, code.c_str(), code.size(), "bad.lua"), 0);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad.lua"), std::string::npos);
    lua_pop(L, 1);
    const std::string good = "return 1";
    EXPECT_EQ(lua_load_chunk(context, good.c_str(), good.size(), nullptr), 0);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaCall, StackDump)
{
    const lua_context context{L, "test"};
    print_probe probe;
    lua_stack_dump(context, "empty", true);
    EXPECT_FALSE(probe.has("lua stack"));
    lua_stack_dump(context, "", false);
    EXPECT_TRUE(probe.has("lua stack is empty"));
    lua_pushnil(L);
    lua_pushboolean(L, 1);
    lua_pushnumber(L, 2.5);
    lua_pushstring(L, "txt");
    lua_newtable(L);
    lua_stack_dump(context, "label", true);
    EXPECT_TRUE(probe.has("lua stack 5 element : label"));
    EXPECT_TRUE(probe.has("bool\t`true'"));
    EXPECT_TRUE(probe.has("number\t2.5"));
    EXPECT_TRUE(probe.has("string\t`txt'"));
    EXPECT_TRUE(probe.has("table\t0x"));
    lua_stack_dump(context, nullptr, false);
    EXPECT_TRUE(probe.has("lua stack have 5 elements"));
    lua_settop(L, 0);
}

TEST_F(LuaCall, WrapperStack)
{
    EXPECT_EQ(lua_wrap_stack_top(), nullptr);
    c_lua_wrap* wrapper = new c_lua_wrap();
    {
        lua_wrap_stack_entry entry(wrapper);
        EXPECT_EQ(lua_wrap_stack_top(), wrapper);
        {
            lua_wrap_stack_entry inner(nullptr);
            EXPECT_EQ(lua_wrap_stack_top(), nullptr);
            EXPECT_EQ(lua_wrap_stack_depth(), 2);
        }
        // A wrapper destroyed while Lua runs for it leaves a null entry.
        delete wrapper;
        EXPECT_EQ(lua_wrap_stack_top(), nullptr);
        EXPECT_EQ(lua_wrap_stack_depth(), 1);
    }
    EXPECT_EQ(lua_wrap_stack_depth(), 0);
}

// An object of any class destroyed while Lua runs on its behalf leaves a
// null entry: the stack names no destroyed object.
TEST_F(LuaCall, AnyObjectDestroyedWhileLuaRunsForItLeavesANullEntry)
{
    using make_fn = c_obj_ui* (*)();
    const make_fn makers[] = {
        [] { return static_cast<c_obj_ui*>(new c_lua_wrap()); },
        [] { return static_cast<c_obj_ui*>(new c_node_ui()); },
    };
    for (make_fn make : makers) {
        c_obj_ui* obj = make();
        SCOPED_TRACE(obj->get_class_name());
        {
            lua_wrap_stack_entry entry(obj);
            EXPECT_EQ(lua_wrap_stack_top(), obj);
            delete obj;
            EXPECT_EQ(lua_wrap_stack_top(), nullptr);
            EXPECT_EQ(lua_wrap_stack_depth(), 1);
        }
        EXPECT_EQ(lua_wrap_stack_depth(), 0);
    }
}

// The same error every frame: printed once in full, then counted, whatever
// its text, as long as it comes from the same script place; the count is
// told at most once a second and before an error from another place, which
// is printed in full. Every error still counts in the master.
TEST_F(LuaCall, AnErrorRepeatedEveryFrameIsPrintedOnceThenCounted)
{
    print_probe probe;
    const auto t0 = std::chrono::steady_clock::now();
    int calls = 0;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(2300)) {
        ASSERT_EQ(call_chunk("error('every frame')", "flood.lua"), LUA_ERRRUN);
        report("flood.lua");
        calls++;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The lines with a text that are not count lines.
    auto in_full = [&probe](const std::string& text) {
        int n = 0;
        for (const std::string& line : probe.lines())
            if (line.find(text) != std::string::npos && line.find("(repeated ") == std::string::npos)
                n++;
        return n;
    };
    EXPECT_EQ(in_full("every frame"), 1);
    EXPECT_EQ(probe.count("Lua pcall Failed"), 1);
    const int notes = probe.count("(repeated ");
    EXPECT_GE(notes, 1);
    EXPECT_LE(notes, 3) << "at most once a second";
    // Printed once; each count line begins with the message it counts, its
    // script line and the report's prefix, then names the report.
    EXPECT_EQ(probe.count("ERROR flood.lua : runtime error"), 1 + notes);
    for (const std::string& line : probe.lines()) {
        if (line.find("(repeated ") != std::string::npos) {
            EXPECT_EQ(line.rfind("# LUA ", 0), 0u) << line;
        }
    }
    EXPECT_EQ(probe.count("\"flood.lua\":1: every frame : ERROR flood.lua : runtime error (repeated "), notes);
    EXPECT_EQ(master->error_total, calls);
    EXPECT_EQ(lua_gettop(L), 0);

    // The same place with another message is another error: each said
    // (the place says four different messages within the quiet time, the
    // first one's count told before).
    for (int frame = 0; frame < 3; frame++) {
        ASSERT_EQ(call_chunk("error('frame ' .. " + std::to_string(frame) + ")", "flood.lua"), LUA_ERRRUN);
        report("flood.lua");
        calls++;
    }
    for (const char* said : {"\"flood.lua\":1: frame 0", "\"flood.lua\":1: frame 1", "\"flood.lua\":1: frame 2"})
        EXPECT_EQ(in_full(said), 1) << said;
    EXPECT_EQ(probe.count("Lua pcall Failed"), 1);
    // A fifth message of the place is the first of its others, which are
    // counted together from then on.
    for (int frame = 3; frame < 6; frame++) {
        ASSERT_EQ(call_chunk("error('frame ' .. " + std::to_string(frame) + ")", "flood.lua"), LUA_ERRRUN);
        report("flood.lua");
        calls++;
    }
    EXPECT_EQ(in_full("\"flood.lua\":1: frame 3"), 1);
    EXPECT_EQ(in_full("frame 4"), 0);
    EXPECT_EQ(in_full("frame 5"), 0);
    // An error from another place: the count so far, then the new one in
    // full.
    ASSERT_EQ(call_chunk("\nerror('something else')", "flood.lua"), LUA_ERRRUN);
    report("flood.lua");
    EXPECT_EQ(probe.count("something else"), 1);
    EXPECT_EQ(probe.count("Lua pcall Failed"), 2);
    int counted = 0;
    for (const std::string& line : probe.lines()) {
        const size_t at = line.find("(repeated ");
        if (at != std::string::npos)
            counted += std::atoi(line.c_str() + at + 10);
    }
    // Every repeat is told: all calls but the five said in full before
    // (the other messages' count is told when "something else" comes).
    EXPECT_EQ(counted, calls - 5) << "every repeat is told";
    EXPECT_EQ(probe.count("\"flood.lua\":1: other messages : ERROR flood.lua : runtime error (repeated 2 times)"), 1);
    // The first place again, within its quiet time: still only counted.
    ASSERT_EQ(call_chunk("error('every frame')", "flood.lua"), LUA_ERRRUN);
    report("flood.lua");
    EXPECT_EQ(in_full("every frame"), 1);
}

// A script read from a file is named after its file: its errors show the
// path and the line.
TEST_F(LuaCall, ScriptFileErrorsNameTheFile)
{
    print_probe probe;
    ASSERT_EQ(call_chunk("\nerror('in a file')", "@/scripts/show/a.lua"), LUA_ERRRUN);
    lua_traceback_text();
    EXPECT_STREQ(lua_error_file(), "/scripts/show/a.lua");
    EXPECT_EQ(lua_error_line(), 2);
    report("PCALL");
    EXPECT_TRUE(probe.has("/scripts/show/a.lua:2: in a file"));
}

// The message handler reads the debug table raw: under a global table that
// raises on unknown names, with `debug` gone, the error keeps its message
// (not an error in the handler).
TEST_F(LuaCall, AStrictGlobalTableKeepsTheMessageTheHandlerTakes)
{
    const bool traceback_was = master->traceback;
    master->traceback = true;
    ASSERT_EQ(call_chunk("saved_debug = debug debug = nil "
                         "setmetatable(_G, {__index = function(_, k) error('strict: ' .. tostring(k), 2) end})",
                         "strict.lua"),
              0);
    const int status = call_chunk("error('kept message')", "fails.lua");
    EXPECT_EQ(status, LUA_ERRRUN);
    ASSERT_TRUE(lua_isstring(L, -1));
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("kept message"), std::string::npos) << lua_tostring(L, -1);
    lua_settop(L, 0);
    ASSERT_EQ(call_chunk("setmetatable(_G, nil) debug = saved_debug saved_debug = nil", "restore.lua"), 0);
    master->traceback = traceback_was;
}
