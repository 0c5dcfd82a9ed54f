// The script print family and the message boxes of the table qvk.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "lua/lua_fixture.h"
#include "lua/lua_print.h"
#include "lua_tables_fixture.h"
#include "platform/box.h"

using LuaPrint = lua_test;

// One probe gathers the output of every call in this test, so a text can only be shown absent if
// no earlier call printed it. That is why print_debug gets the words 'hidden' and 'shown', used
// nowhere else here.
TEST_F(LuaPrint, PrintFamily)
{
    print_probe probe;
    EXPECT_EQ(lua_run(L, "qvk.print()"), "");
    EXPECT_TRUE(probe.has("print Nil ?"));
    // Each argument makes a line of its own, so this one call must leave three lines behind.
    EXPECT_EQ(lua_run(L, "qvk.print(true, 3, 'text')"), "");
    EXPECT_TRUE(probe.has("# LUA : true"));
    EXPECT_TRUE(probe.has("# LUA : 3"));
    EXPECT_TRUE(probe.has("# LUA : text"));
    // A table raises nothing: the call succeeds and the complaint goes to the print output, unlike
    // a nil among the arguments, which raises.
    EXPECT_EQ(lua_run(L, "qvk.print({})"), "");
    EXPECT_TRUE(probe.has("lua::print() : qvk.print() don't know how to print Table type"));
    EXPECT_EQ(lua_run(L, "qvk.print_error('bad') qvk.print_inverse('inv')"), "");
    EXPECT_TRUE(probe.has("bad"));
    EXPECT_TRUE(probe.has("inv"));

    // The flag is written before both halves, so neither rests on the value the fixture starts
    // with.
    master->verbose_debug = false;
    EXPECT_EQ(lua_run(L, "qvk.print_debug('hidden')"), "");
    EXPECT_FALSE(probe.has("hidden"));
    master->verbose_debug = true;
    EXPECT_EQ(lua_run(L, "qvk.print_debug('shown')"), "");
    EXPECT_TRUE(probe.has("shown"));

    // This flag turns print and print_inverse into raised errors that carry the function's own
    // name, while print_error still succeeds. It comes last because any plain print after it would
    // raise.
    master->print_trig_dialog = true;
    EXPECT_NE(lua_run(L, "qvk.print('x')").find("qvk.print() do error for debug"), std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.print_inverse('x')").find("qvk.print_inverse() do error for debug"),
              std::string::npos);
    EXPECT_EQ(lua_run(L, "qvk.print_error('x')"), "");
}

// The arguments are printed from the first: a nil raises when it is reached,
// after the lines before it, and nothing after it is printed. Without
// verbose_debug, print_debug reads nothing and raises nothing.
TEST_F(LuaPrint, ANilRaisesWhenItIsReached)
{
    // The printed list is complete as well as required: its size is compared with the number of
    // lines the probe saw, so an extra line fails the row too.
    struct row {
        const char* code;
        bool verbose_debug;
        const char* error;  // "" when the call raises nothing
        std::vector<const char*> printed;
        const char* not_printed;
    };
    // In the first row 'p_one' and 2 come before the nil at position 3, so two lines are expected
    // and 'p_four' must be missing. The last three rows run with the flag off: even the empty
    // call, which makes print say "print Nil ?", stays silent.
    const row rows[] = {
        {"qvk.print('p_one', 2, nil, 'p_four')", false, "at position 3 nil where string needed",
         {"# LUA : p_one", "# LUA : 2"}, "p_four"},
        {"qvk.print(nil, 'p_after')", false, "at position 1 nil where string needed", {}, "p_after"},
        {"qvk.print_inverse('i_one', nil, 'i_three')", false, "at position 2 nil where string needed",
         {"# LUA : i_one"}, "i_three"},
        {"qvk.print_error('e_one', nil, 'e_three')", false, "at position 2 nil where string needed",
         {"# LUA : e_one"}, "e_three"},
        {"qvk.print_debug('d_one', nil, 'd_three')", true, "at position 2 nil where string needed",
         {"# LUA : d_one"}, "d_three"},
        {"qvk.print_debug('d_off', nil)", false, "", {}, "d_off"},
        {"qvk.print_debug(nil)", false, "", {}, "where string needed"},
        {"qvk.print_debug()", false, "", {}, "print Nil ?"},
    };
    for (const row& r : rows) {
        // The master object outlives a row, so each row sets the flag anew and does not inherit
        // the one before.
        master->verbose_debug = r.verbose_debug;
        // A fresh probe for each row keeps the line count below to this row's own output.
        print_probe probe;
        const std::string error = lua_run(L, r.code);
        // No error has to be compared exactly: find("") matches at 0 in any string, so the search
        // below would pass even if the call had raised.
        if (r.error[0] == 0)
            EXPECT_EQ(error, "") << r.code;
        else
            EXPECT_NE(error.find(r.error), std::string::npos) << r.code << " gave: " << error;
        for (const char* line : r.printed)
            EXPECT_TRUE(probe.has(line)) << r.code << ": " << line;
        EXPECT_EQ(probe.count(r.not_printed), 0) << r.code;
        EXPECT_EQ(probe.lines().size(), r.printed.size()) << r.code;
        // The Lua stack must be empty after a raised error just as after a normal return.
        EXPECT_EQ(lua_gettop(L), 0) << r.code;
    }
}

// The recorder keeps only the title and text of the latest box, so they are checked right after
// each call; the value given to start is the answer the next boxes return.
TEST_F(LuaPrint, MessageBoxes)
{
    box_recorder::start();
    EXPECT_EQ(lua_run(L, "qvk.box_good()"), "");
    EXPECT_EQ(box_recorder::title, "Good News");
    EXPECT_EQ(box_recorder::text, "qvklua::box_good called with no argument.");
    EXPECT_EQ(lua_run(L, "qvk.box_warning('one', 'two')"), "");
    EXPECT_EQ(box_recorder::title, "Warning");
    EXPECT_EQ(box_recorder::text, "one\ntwo");
    EXPECT_NE(lua_run(L, "qvk.box_error('one', nil)").find("at position 2 nil where string needed"),
              std::string::npos);
    // Still 2, from box_good and box_warning: the nil was refused before a box opened, although
    // 'one' came before it. The print functions, in contrast, say what precedes the nil.
    EXPECT_EQ(box_recorder::count, 2);
    EXPECT_EQ(lua_run(L, "qvk.box_error('failed')"), "");
    EXPECT_EQ(box_recorder::title, "Error");

    // Here a nil is skipped, not refused, and a first argument that is no string is reported by
    // its type inside the box text.
    EXPECT_EQ(lua_run(L, "qvk.box_error_lua({}, 'detail', nil, 'more')"), "");
    EXPECT_EQ(box_recorder::title, "Lua error");
    EXPECT_NE(box_recorder::text.find("expected err_str is of type Table\ndetail\nmore\n"), std::string::npos);

    box_recorder::start(BOX_RESULT_OK);
    EXPECT_EQ(lua_text(L, "return tostring(qvk.box_ask('Title', 'Sure ?'))"), "1");
    EXPECT_EQ(box_recorder::title, "Title");
    EXPECT_EQ(box_recorder::text, "Sure ?");
    box_recorder::start(BOX_RESULT_CANCEL);
    // Cancel returns no value at all; a returned nil would make select count 1.
    EXPECT_EQ(lua_number(L, "return select('#', qvk.box_ask('Title', 'Sure ?'))"), 0);
    EXPECT_NE(lua_run(L, "qvk.box_ask('Title')").find("not the right arguments number : 1 instead of 2."),
              std::string::npos);
    EXPECT_NE(lua_run(L, "qvk.box_ask(nil, 'q')").find("at position 1 nil where string needed"),
              std::string::npos);

    box_recorder::start(2);
    EXPECT_EQ(lua_number(L, "return qvk.box_dev('Dev', 'line one', 'line two')"), 2);
    EXPECT_EQ(box_recorder::title, "Dev");
    EXPECT_NE(box_recorder::text.find("line one\nline two\n"), std::string::npos);
    // An answer of 0 gives the script no result, whereas 2 above came back as a number.
    box_recorder::start(0);
    EXPECT_EQ(lua_number(L, "return select('#', qvk.box_dev('Dev'))"), 0);
    EXPECT_NE(lua_run(L, "qvk.box_dev()").find("not enough arguments : 0 instead of 1 at least."),
              std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
}

// With the print layer's repeat rule on (as in the program), a script's
// prints are never held back: each of its lines is printed, however often
// the same text comes; the same line printed by the program is counted.
TEST_F(LuaPrint, ScriptPrintsAreNeverHeldBackAsRepeats)
{
    // The repeat state is shared by the whole process, so it is cleared before the rule is
    // switched on and again at the end, to keep tests apart.
    print_repeats_reset();
    print_repeats_hold(true);
    print_probe probe;
    const char* const rows[][2] = {
        {"qvk.print('tick')", "# LUA : tick"},
        {"qvk.print_inverse('tock')", "# LUA : tock"},
        {"qvk.print_error('bad frame')", "# LUA : bad frame"},
        {"qvk.print_debug('step')", "# LUA : step"},
    };
    master->verbose_debug = true;
    for (const auto& row : rows) {
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(lua_run(L, row[0]), "") << row[0];
        EXPECT_EQ(probe.count(row[1]), 4) << row[0];
    }
    // The counterpart: four equal lines from the program show up once. This proves the rule was
    // really on, so the counts of 4 above mean that script lines are exempt.
    for (int i = 0; i < 4; i++)
        print_lua("%s", "from the program");
    EXPECT_EQ(probe.count("# LUA : from the program"), 1);
    print_repeats_hold(false);
    print_repeats_reset();
}

namespace {

// What the last edit_dialog call handed to the dialog.
struct edit_dialog_seen {
    static inline int count = 0;
    static inline c_obj_ui* owner = nullptr;
    static inline c_param* param = nullptr;
    static inline bool small = false;
    static inline bool integer = false;
    // The text and the number between the two flags are not recorded, so no test here can check
    // them.
    static void hook(c_obj_ui* o, c_param* p, bool s, C_PCHAR, INT32, bool i)
    {
        count++;
        owner = o;
        param = p;
        small = s;
        integer = i;
    }
};

// The base SetUp runs first because R is made from its Lua state and object A. TearDown removes
// the hook before the base cleans up.
class LuaEditDialog : public lua_tables_test {
protected:
    void SetUp() override
    {
        lua_tables_test::SetUp();
        // Static members keep their values from one test to the next.
        edit_dialog_seen::count = 0;
        lua_edit_dialog_open = edit_dialog_seen::hook;
        // R refers to 'count', the parameter at index 0 of A, which is what the owner test
        // compares with.
        ASSERT_EQ(error_of("R = param.get_ref(A, 'count')"), "");
    }
    void TearDown() override
    {
        lua_edit_dialog_open = nullptr;
        lua_tables_test::TearDown();
    }
};

}  // namespace

TEST_F(LuaEditDialog, OwnerByReferenceOrNameOrNone)
{
    struct row {
        const char* call;
        bool owned_by_b;  // else no owner
    };
    const row rows[] = {
        {"qvk.edit_dialog(0, R, B)", true},
        {"qvk.edit_dialog(0, R, 'probe_b')", true},
        {"qvk.edit_dialog(0, R, nil, true)", false},
        {"qvk.edit_dialog(0, R, true)", false},
        {"qvk.edit_dialog(0, R)", false},
    };
    for (const row& r : rows) {
        // Object a is neither of the owners a row may expect, so a call that never reached the
        // hook fails instead of passing on old values.
        edit_dialog_seen::owner = a;
        edit_dialog_seen::param = nullptr;
        EXPECT_EQ(error_of(r.call), "") << r.call;
        EXPECT_EQ(edit_dialog_seen::param, a->_params.get_param(0)) << r.call;
        EXPECT_EQ(edit_dialog_seen::owner, r.owned_by_b ? static_cast<c_obj_ui*>(b) : nullptr) << r.call;
    }
}

// Numbers follow the rule "not zero is true": 0 gives false, though Lua itself treats 0 as true,
// and 0.5 gives true, so it is not cut to an integer first. A nil reads as false.
TEST_F(LuaEditDialog, FlagsReadAsBooleansOrNumbers)
{
    struct row {
        const char* call;
        bool small, integer;
    };
    const row rows[] = {
        {"qvk.edit_dialog(0, R, nil, true, nil, true)", true, true},
        {"qvk.edit_dialog(0, R, nil, false, nil, false)", false, false},
        {"qvk.edit_dialog(0, R, nil, 0, nil, 0)", false, false},
        {"qvk.edit_dialog(0, R, nil, 2, nil, 0.5)", true, true},
        {"qvk.edit_dialog(0, R, nil, nil, nil, nil)", false, false},
    };
    for (const row& r : rows) {
        // Each flag starts as the opposite of what is wanted, so only a real call of the hook can
        // make the row pass.
        edit_dialog_seen::small = !r.small;
        edit_dialog_seen::integer = !r.integer;
        EXPECT_EQ(error_of(r.call), "") << r.call;
        EXPECT_EQ(edit_dialog_seen::small, r.small) << r.call;
        EXPECT_EQ(edit_dialog_seen::integer, r.integer) << r.call;
    }
}

TEST_F(LuaEditDialog, RefusalsOpenNothing)
{
    // Cut to 32 bits, 2^32 + 0x2000001 would be 0x2000001; the error must show the whole number.
    // As owner, 0 is refused as a bad reference, while nil means no owner.
    const lua_expect_row rows[] = {
        {"qvk.edit_dialog(0)", "not enough arguments : 1 instead of 2 at least."},
        {"qvk.edit_dialog(0, R, nil, true, 't', true, 7)", "too many arguments : 7 instead of 6."},
        {"qvk.edit_dialog(0, 0)", "ref 0x0 -> param ref should not be 0"},
        {"qvk.edit_dialog(0, A)", "this a object ref not an param ref as expected"},
        {"qvk.edit_dialog(0, 2^32 + 0x2000001)", "ref 0x102000001 -> this is not a valid ref"},
        {"qvk.edit_dialog(0, R, 'nobody')", "at position 3 can't find object with ref or name \"nobody\" ."},
        // An empty name names no object (it would pick any object without a
        // symbolic name).
        {"qvk.edit_dialog(0, R, '')", "at position 3 can't find object with ref or name \"\" ."},
        {"qvk.edit_dialog(0, R, 0)", "ref 0x0 -> object ref should not be 0"},
    };
    for (const lua_expect_row& r : rows) {
        const std::string error = error_of(r.code);
        EXPECT_TRUE(text_has(error, r.want)) << r.code << " gave: " << error;
    }
    // One check after the loop covers all rows, since the hook only ever adds to the count.
    EXPECT_EQ(edit_dialog_seen::count, 0);
}
