// The parameter focus: moving it to objects, parameters, lines and along the
// tree; the history of focused lists; the status line; the parameter menu;
// what the destruction of an object leaves in the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/print_probe.h"
#include "files/pref/pref_start.h"
#include "object/connex.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "platform/box.h"
#include "tree/module.h"
#include "tree/traxs.h"

namespace {

// The columns after the name are default, initial value, minimum and maximum: the reset test gets
// count 5 from the third column and 0 from the fourth. Tests name these rows by index through p(),
// so a new row belongs at the end, together with a member, a line in param_bind() and a higher
// FOCUS_DEFS_NB.
const c_param_def focus_defs[] = {
    {param_type::Fp32, "gain", 1, 0, -1000, 1000},
    {param_type::Int32, "count", 5, 0, -100, 1000},
    {param_type::Fp32 | PARAM_TYPE_LOCKED, "fixed", 0, 3, 0, 10},
    {param_type::Bool, "on", 1, 0, 0, 1},
    {param_type::Double, "zero", 0.5f, 0.5f, -10, 10},
    {param_type::String, "title", 0, 0, 0, 0},
};
constexpr INT32 FOCUS_DEFS_NB = 6;

// The object most of these tests focus. It has one parameter of each kind the focus treats
// differently: float, integer, locked, bool, double and text.
class focus_thing : public c_obj_ui {
public:
    focus_thing() : c_obj_ui(get_factory()) { param_init_with(focus_defs, FOCUS_DEFS_NB); }
    static c_factory_base* get_factory()
    {
        static c_factory<focus_thing> factory("focus_thing", c_obj_ui::get_factory(), "Focus test", "ftest",
                                              nullptr);
        return &factory;
    }
    // Ties each parameter to the member that stores it, by index. The order must follow focus_defs
    // and each member's type must fit its row, because tests write through the parameter and read
    // the member, or the other way round.
    void param_bind() override
    {
        _params.get_param(0)->value = &gain;
        _params.get_param(1)->value = &count;
        _params.get_param(2)->value = &fixed;
        _params.get_param(3)->value = &on;
        _params.get_param(4)->value = &zero;
        _params.get_param(5)->value = &title;
    }
    // Only counts. The menu tests compare this count before and after a call to prove that the
    // operation attached the object first.
    void param_attach() override { attach_calls++; }
    c_param* p(INT32 i) { return _params.get_param(i); }

    FLOAT32 gain = 0;
    INT32 count = 0;
    FLOAT32 fixed = 0;
    bool on = false;
    double zero = 0;
    o_str title;
    INT32 attach_calls = 0;
};

// An object of twenty-nine integers: a list of thirty lines.
std::vector<c_param_def> make_long_defs()
{
    // Builds the rows in a loop, giving the names v00 to v28. The count of 29 must agree with the
    // size of long_thing::values.
    std::vector<c_param_def> defs;
    for (INT32 i = 0; i < 29; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "v%02d", i);
        defs.emplace_back(param_type::Int32, name, 0, 0, 0, 100);
    }
    return defs;
}
// Const and at namespace scope, so the array whose address long_thing hands to param_init_with()
// stays in place for the whole run.
const std::vector<c_param_def> long_defs = make_long_defs();

class long_thing : public c_obj_ui {
public:
    long_thing() : c_obj_ui(get_factory()) { param_init_with(long_defs.data(), static_cast<INT32>(long_defs.size())); }
    static c_factory_base* get_factory()
    {
        static c_factory<long_thing> factory("focus_long", c_obj_ui::get_factory(), "Long test", "flong", nullptr);
        return &factory;
    }
    void param_bind() override
    {
        for (INT32 i = 0; i < _params.nb; i++)
            _params.get_param(i)->value = &values[i];
    }
    // One element for each row of long_defs; param_bind() stores the address of each, so a longer
    // list needs a larger array here.
    INT32 values[29] = {};
};

// Never calls param_init_with(), so it has no parameter header. That makes it the object
// param_focus_set() must refuse.
class bare_thing : public c_obj_ui {
public:
    bare_thing() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<bare_thing> factory("focus_bare", c_obj_ui::get_factory(), "Bare focus", "fbare", nullptr);
        return &factory;
    }
};

// Filled by record_title(), which is installed as the window title hook. It is global because the
// hook is a plain function with no access to the fixture; SetUp() empties it for each test.
std::vector<std::string> titles;
void record_title(C_PCHAR title)
{
    titles.push_back(title);
}

// Boxes shown, with their title and text.
std::vector<std::string> boxes;

// Stands in for a user who presses Cancel. The box is recorded as "title: text", so a test can
// check both the wording and how many questions were asked.
int answer_cancel(const char* title, const char* text, int)
{
    boxes.push_back(std::string(title) + ": " + text);
    return BOX_RESULT_CANCEL;
}

// The same recording, but with the answer that lets the asked operation go ahead.
int answer_ok(const char* title, const char* text, int)
{
    boxes.push_back(std::string(title) + ": " + text);
    return BOX_RESULT_OK;
}

// A fresh object model, a fresh focus with a history of its own, and a list
// panel tall enough for every list of these tests.
class Focus : public object_model_test {
protected:
    // A member of the fixture, so each test starts with an empty history. Googletest destroys it
    // after TearDown(), which is why no global may still point to it by then.
    c_fifo fifo;

    void SetUp() override
    {
        object_model_test::SetUp();
        // Must come before set_instance(): the focus record holds the pointer to the history, and
        // a reset afterwards would drop it again.
        param_focus = param_focus_rec();
        c_fifo::set_instance(&fifo);
        param_list = param_list_rec();
        param_list_panel = param_list_panel_rec();
        // The line tests show that a height of 252 fits 19 lines, so 1200 leaves room for the
        // thirty lines of long_thing without scrolling.
        param_list_panel.height = 1200;
        titles.clear();
        param_focus_title_set = record_title;
    }
    void TearDown() override
    {
        // Runs first, while the focus record and the history are still in place, so that whatever
        // the base tears down meets the same state as during the test.
        object_model_test::TearDown();
        param_focus_title_set = nullptr;
        system_box_set_script_hook(nullptr);
        module_current = nullptr;
        c_module::cur = nullptr;
        module_get_traxs = nullptr;
        // Also lets go of the pointer to fifo, which is about to be destroyed with the fixture.
        param_focus = param_focus_rec();
        param_list = param_list_rec();
        param_list_panel = param_list_panel_rec();
    }
    template <class T>
    T* make(c_obj_ui* parent = nullptr)
    {
        // Without a parent the object is hung under the root, so objects made this way in one test
        // are siblings of each other.
        return c_obj_ui::obj_new<T>(parent ? parent : c_root::root);
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Moving the focus

TEST_F(Focus, SettingAnObjectShowsItsListAndStoresIt)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, nullptr);
    EXPECT_EQ(param_focus.list_obj, a);
    EXPECT_EQ(param_focus.list_header, a->get_param_header());
    // list_end is one past the last header, so the range holds exactly one header. The
    // whole-object menu operations work over this range and therefore never reach the ordinary
    // parameters.
    EXPECT_EQ(param_focus.list_end, a->get_param_header() + 1);
    EXPECT_STREQ(param_focus.list_name.c_str(), "Focus test");
    EXPECT_EQ(param_focus.focus_obj, a);
    EXPECT_EQ(param_focus.focus_param, nullptr);
    ASSERT_EQ(fifo.size(), 1);
    EXPECT_EQ(fifo.entries[0].obj, a);
    EXPECT_EQ(fifo.entries[0].header, a->get_param_header());
    EXPECT_EQ(fifo.entries[0].used, 1);
    EXPECT_EQ(fifo.cur, 0);
    EXPECT_STREQ(fifo.get_name(0), "Focus test");
    // An index past the last entry gives an empty string rather than a null pointer or a message.
    EXPECT_STREQ(fifo.get_name(1), "");
}

TEST_F(Focus, SameObjectTwiceOnlyMovesTheParameter)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, nullptr);
    // The object is already listed, so this call takes the short path: the focus parameter
    // changes, but no list is stored.
    param_focus_set(a, a->p(1));
    EXPECT_EQ(param_focus.focus_param, a->p(1));
    EXPECT_EQ(param_focus.list_obj, a);
    EXPECT_EQ(fifo.size(), 1) << "no second history entry";
    // Without a parameter the focus parameter stays.
    param_focus_set(a, nullptr);
    EXPECT_EQ(param_focus.focus_param, a->p(1));
}

TEST_F(Focus, NewListClearsTheParameterMenu)
{
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    param_focus_set(a, nullptr);
    param_focus_menu_set(a, a->p(0));
    param_focus_set(a, a->p(2));
    EXPECT_EQ(param_focus.param_focus_menu, a->p(0)) << "same list: the menu stays";
    // Switched on only now, so the probe sees just the messages caused by moving to b.
    param_focus.focus_verbose = true;
    print_probe probe;
    param_focus_set(b, nullptr);
    EXPECT_EQ(param_focus.param_focus_menu, nullptr);
    EXPECT_EQ(param_focus.menu_obj, nullptr);
    EXPECT_TRUE(probe.has("param_focus_menu is "));
    // Both objects carry the class title "Focus test", so the message for b shows that name as
    // well.
    EXPECT_TRUE(probe.has("fifo add Focus test at end"));
}

TEST_F(Focus, RefusalsLeaveTheFocus)
{
    focus_thing* a = make<focus_thing>();
    bare_thing* bare = make<bare_thing>();
    // Gives the refused calls something to destroy: if one of them changed the focus before
    // checking its argument, the three expectations further down would fail.
    param_focus_set(a, a->p(0));
    {
        print_probe probe;
        param_focus_set(nullptr, nullptr);
        EXPECT_TRUE(probe.has("param_focus_set() no obj"));
    }
    {
        print_probe probe;
        param_focus_set(bare, nullptr);
        EXPECT_TRUE(probe.has("param_focus_set() obj have no param_header"));
    }
    EXPECT_EQ(param_focus.list_obj, a);
    EXPECT_EQ(param_focus.focus_param, a->p(0));
    EXPECT_EQ(fifo.size(), 1);
    {
        print_probe probe;
        c_obj_ui::set_focus(nullptr);
        EXPECT_TRUE(probe.has("c_obj_ui::set_focus() called with a null pointer, returning"));
    }
    c_obj_ui::set_focus(a);
    EXPECT_EQ(param_focus.list_obj, a);
}

TEST_F(Focus, SetParamWithBothNullFocusesTheHeaderAndMarksTheStatus)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, a->p(0));
    // Lowered by hand, so that the flag found raised below can only come from the next call.
    param_focus.status_dirty = false;
    // With neither object nor parameter given, the focus falls on the header of the current list
    // and on the list's own object.
    param_focus_set_param(nullptr, nullptr);
    EXPECT_EQ(param_focus.focus_param, a->get_param_header());
    EXPECT_EQ(param_focus.focus_obj, a);
    EXPECT_TRUE(param_focus.status_dirty);
    EXPECT_STREQ(param_focus.status_text, "Focus");
    EXPECT_EQ(param_focus.status_param, a->get_param_header());
    // The same focus again: the status line is not redrawn.
    param_focus.status_dirty = false;
    param_focus_set_param(a, a->get_param_header());
    EXPECT_FALSE(param_focus.status_dirty);
}

// The step is a hundredth of the value found when the parameter takes the focus, with its sign:
// 250 gives 2.5, 40 gives 0.4 and -250 gives -2.5. A start of 0 would give a step of 0, so 0.01 is
// used instead.
TEST_F(Focus, StepFollowsTheFocusValue)
{
    focus_thing* a = make<focus_thing>();
    struct row {
        INT32 index;
        double value;
        double start, step;
    };
    const row rows[] = {
        {0, 250, 250, 2.5},    // float 250: steps of 2.5
        {1, 0, 0, 0.01},       // integer 0: 0.01
        {1, 40, 40, 0.4},      // integer 40
        {4, 0, 0, 0.01},       // double 0 whose default equals its initial value
        {0, -250, -250, -2.5}, // negative values step negatively
        {2, 5, 1, 0.01},       // locked: start 1, step 0.01
        {5, 0, 1, 0.01},       // a text has no number: start 0 gives 0.01
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.index);
        c_param* p = a->p(r.index);
        // Locked and text parameters are never written, so the 5 in the locked row has no effect.
        // The start of 1 expected there is the fallback, not a value read from the parameter.
        if (!p->is_locked() && p->get_kind() != param_kind::Str)
            p->set_value_num_from_double(r.value);
        param_focus_set(a, p);
        EXPECT_EQ(param_focus.value_param, p);
        // The text row's start column is not used: a text starts at 0, and this branch checks that
        // directly.
        if (p->get_kind() == param_kind::Str) {
            EXPECT_DOUBLE_EQ(param_focus.start_value, 0);
        } else {
            EXPECT_DOUBLE_EQ(param_focus.start_value, r.start);
        }
        EXPECT_DOUBLE_EQ(param_focus.step, r.step);
    }
    // No focus parameter: start 1, step 0.01.
    param_focus_set_param(a, nullptr);
    EXPECT_EQ(param_focus.value_param, nullptr);
    EXPECT_DOUBLE_EQ(param_focus.start_value, 1);
    EXPECT_DOUBLE_EQ(param_focus.step, 0.01);
}

TEST_F(Focus, WheelStepOfTheFocusParameter)
{
    focus_thing* a = make<focus_thing>();
    a->p(0)->set_value_num_from_double(250);
    param_focus_set(a, a->p(0));
    c_param::change_value_for_ui(a->p(0), 2);
    EXPECT_FLOAT_EQ(a->gain, 255.0f);
    // Steps count from start_value, not from the current value: 250 + 2 * 2.5 = 255 first, then
    // 250 - 1 * 2.5 = 247.5. Counting from the current value would have given 252.5.
    c_param::change_value_for_ui(a->p(0), -1);
    EXPECT_FLOAT_EQ(a->gain, 247.5f);
    EXPECT_STREQ(param_focus.status_text, "change");
}

TEST_F(Focus, SwapStartTogglesBetweenTwoValues)
{
    focus_thing* a = make<focus_thing>();
    a->p(0)->set_value_num_from_double(250);
    param_focus_set(a, a->p(0));
    // Changes the value behind the focus: start_value stays at 250 from the moment of focusing.
    // That leaves two different numbers to exchange.
    a->p(0)->set_value_num_from_double(300);
    param_focus_swap_start();
    EXPECT_FLOAT_EQ(a->gain, 250.0f);
    EXPECT_DOUBLE_EQ(param_focus.start_value, 300);
    param_focus_swap_start();
    EXPECT_FLOAT_EQ(a->gain, 300.0f);
    EXPECT_DOUBLE_EQ(param_focus.start_value, 250);
    // A locked parameter and no parameter change nothing.
    a->fixed = 3;
    param_focus_set(a, a->p(2));
    param_focus_swap_start();
    EXPECT_FLOAT_EQ(a->fixed, 3.0f);
    // The swap left the start of a locked parameter at the fallback of 1 as well, so neither side
    // of the exchange moved.
    EXPECT_DOUBLE_EQ(param_focus.start_value, 1);
    param_focus_set_param(a, nullptr);
    // Nothing is compared after this call; it only has to return with no focus parameter set.
    param_focus_swap_start();
}

TEST_F(Focus, GettersAndLine)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, a->p(3));
    param_focus_menu_set(a, a->p(1));
    param_focus_set_line(17);
    EXPECT_EQ(param_focus_get(), a->p(3));
    EXPECT_EQ(param_focus_get_obj(), a);
    EXPECT_EQ(param_focus_get_list_obj(), a);
    EXPECT_EQ(param_focus_get_list_header(), a->get_param_header());
    EXPECT_EQ(param_focus_get_menu_obj(), a);
    EXPECT_EQ(param_focus_get_line(), 17);
}

// ---------------------------------------------------------------------------
// Lines

TEST_F(Focus, SetLineWithoutLinesOrBeyondThemChangesNothing)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, a->p(0));
    {
        print_probe probe;
        EXPECT_FALSE(param_list_set_line(1));
        EXPECT_TRUE(probe.has("uh oh we got no lines here"));
    }
    ASSERT_EQ(param_list_draw(a), 0);
    EXPECT_EQ(param_list.line_count, 7);
    EXPECT_FALSE(param_list_set_line(8));
    EXPECT_EQ(param_focus.focus_param, a->p(0));
    EXPECT_EQ(param_focus.focus_line, 2) << "the draw numbered the focus line";
}

TEST_F(Focus, SetLineFocusesTheParameterOnTheLine)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, nullptr);
    // The draw has to come first: it fills in the lines that param_list_set_line() looks up.
    ASSERT_EQ(param_list_draw(a), 0);
    EXPECT_TRUE(param_list_set_line(3));
    EXPECT_EQ(param_focus.focus_param, a->p(1));
    EXPECT_EQ(param_focus.focus_obj, a);
    // pick_obj follows the line that was chosen, and here it is the same object as the focus.
    EXPECT_EQ(param_focus.pick_obj, a);
    EXPECT_EQ(param_focus.focus_line, 3);
    EXPECT_TRUE(param_list_set_line(1));
    EXPECT_EQ(param_focus.focus_param, a->get_param_header());
    // The keys step by one line.
    EXPECT_TRUE(param_list_set_line(param_focus.focus_line + 1));
    EXPECT_EQ(param_focus.focus_param, a->p(0));
}

TEST_F(Focus, SetLineScrollsAtTheEdgesOfThePanel)
{
    long_thing* a = make<long_thing>();
    param_focus_set(a, nullptr);
    // 19 lines fit: the last that fits is the first shown plus 19.
    param_list_panel.height = 12 * 21;
    ASSERT_EQ(param_list_last_line(0), 19);
    ASSERT_EQ(param_list_draw(a), 0);
    ASSERT_EQ(param_list.line_count, 19);
    // In the middle: no scroll.
    EXPECT_TRUE(param_list_set_line(10));
    EXPECT_EQ(param_list.scroll_line, 0);
    // Near the last line: one line down.
    EXPECT_TRUE(param_list_set_line(17));
    EXPECT_EQ(param_list.scroll_line, 1);
    EXPECT_FLOAT_EQ(param_list.scroll, 1.0f);
    EXPECT_EQ(param_focus.focus_param, a->_params.get_param(15));
    ASSERT_EQ(param_list_draw(a), 0);
    // Line numbers count from the start of the list, not from the top of the panel: with one line
    // scrolled away, the last drawn is 1 + 19 = 20.
    EXPECT_EQ(param_list.line_count, 20);
    // Above the first shown line: that line comes to the top.
    param_list.scroll_line = 6;
    EXPECT_TRUE(param_list_set_line(4));
    EXPECT_EQ(param_list.scroll_line, 3);
    EXPECT_EQ(param_focus.focus_param, a->_params.get_param(2));
    EXPECT_TRUE(param_list_set_line(0));
    EXPECT_EQ(param_list.scroll_line, 0);
}

// ---------------------------------------------------------------------------
// Tree moves

TEST_F(Focus, TreeMovesWrapAroundTheSiblings)
{
    focus_thing* parent = make<focus_thing>();
    focus_thing* c1 = make<focus_thing>(parent);
    focus_thing* c2 = make<focus_thing>(parent);
    focus_thing* c3 = make<focus_thing>(parent);
    ASSERT_EQ(parent->get_nb_branch(), 3);

    // Nothing happens without a focus object.
    param_focus_next_sibling();
    param_focus_parent();
    EXPECT_EQ(param_focus.list_obj, nullptr);

    param_focus_set(c3, nullptr);
    // c3 is the last of three children, so the next one wraps round to c1, and the previous one
    // from c1 wraps back to c3.
    param_focus_next_sibling();
    EXPECT_EQ(param_focus.list_obj, c1);
    param_focus_prev_sibling();
    EXPECT_EQ(param_focus.list_obj, c3);
    param_focus_prev_sibling();
    EXPECT_EQ(param_focus.list_obj, c2);
    param_focus_parent();
    EXPECT_EQ(param_focus.list_obj, parent);
    param_focus_first_child();
    EXPECT_EQ(param_focus.list_obj, c1);
    {
        print_probe probe;
        // c1 has no children at this point, so the move ends in set_focus() with a null pointer,
        // which reports it and keeps the focus. The child made further down must stay after this
        // step.
        param_focus_first_child();
        EXPECT_TRUE(probe.has("c_obj_ui::set_focus() called with a null pointer, returning"));
        EXPECT_EQ(param_focus.list_obj, c1);
    }
    // An only child is its own sibling.
    focus_thing* only = make<focus_thing>(c1);
    param_focus_set(only, nullptr);
    param_focus_next_sibling();
    EXPECT_EQ(param_focus.list_obj, only);
}

// ---------------------------------------------------------------------------
// History

TEST_F(Focus, ComingBackRestoresTheParameterAndTheLine)
{
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    // Set before a is focused because the entry takes the line as it stands at that moment. The 2
    // written later, while b is listed, must not leak into a's entry.
    param_focus.focus_line = 7;
    param_focus_set(a, a->p(3));
    param_focus_set(b, nullptr);
    param_focus.focus_line = 2;
    ASSERT_EQ(fifo.size(), 2);
    EXPECT_EQ(fifo.cur, 1);

    param_focus.focus_verbose = true;
    print_probe probe;
    // No parameter is passed, so the one stored in a's entry comes back, with its line. The entry
    // is reused: the size stays 2 and the cursor returns to 0.
    param_focus_set(a, nullptr);
    EXPECT_EQ(fifo.size(), 2);
    EXPECT_EQ(fifo.cur, 0);
    EXPECT_EQ(param_focus.focus_param, a->p(3));
    EXPECT_EQ(param_focus.focus_line, 7);
    EXPECT_TRUE(probe.has("fifo found Focus test at 0"));
    EXPECT_TRUE(probe.has("fifo get Focus test at 0"));
}

// The object has to match as well as the name: elsewhere in these tests different objects with the
// same title get separate entries. For one object, the name is compared without case and without
// an ending of an underscore and two characters. So "ab_1x" matches "AB_2y", while "x_1" and "x_2"
// have only one character after the underscore and stay different.
TEST_F(Focus, EntriesMatchByNameWithoutCaseOrNumberedSuffix)
{
    struct row {
        const char* stored;
        const char* now;
        bool same_entry;
    };
    const row rows[] = {
        {"layer_01", "layer_02", true},  {"layer_01", "LAYER_01", true}, {"ab_1x", "AB_2y", true},
        {"layer_1", "layer_2", false},   {"layer_01", "lay_02", false},  {"abc", "abd", false},
        {"x_1", "x_2", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.stored) + " -> " + r.now);
        fifo.clear();
        param_focus = param_focus_rec();
        // The reset above cleared the pointer to the history along with the rest of the record, so
        // it is joined again by hand.
        param_focus.fifo = &fifo;
        focus_thing* a = make<focus_thing>();
        focus_thing* b = make<focus_thing>();
        a->set_name_ui(r.stored);
        param_focus_set(a, nullptr);
        // Moves away from a first. Without this, the second focus on a would be the same-object
        // case and would not look at the history at all.
        param_focus_set(b, nullptr);
        a->set_name_ui(r.now);
        param_focus_set(a, nullptr);
        // Two entries mean that a's first entry was found again; three mean that the renamed
        // object was stored as a new list.
        EXPECT_EQ(fifo.size(), r.same_entry ? 2 : 3);
        if (r.same_entry) {
            EXPECT_EQ(fifo.cur, 0);
            // A reused entry takes over the current name, so the history shows the object as it is
            // called now.
            EXPECT_STREQ(fifo.get_name(0), r.now);
        }
        delete a;
        delete b;
    }
}

TEST_F(Focus, HistoryKeepsAtMost257Lists)
{
    std::vector<focus_thing*> things;
    // One object more than the history holds, so that the last focus has to push one out.
    for (INT32 i = 0; i < 258; i++)
        things.push_back(make<focus_thing>());
    for (INT32 i = 0; i < 257; i++)
        param_focus_set(things[static_cast<size_t>(i)], nullptr);
    EXPECT_EQ(fifo.size(), 257);
    EXPECT_EQ(fifo.entries.front().obj, things[0]);
    param_focus_set(things[257], nullptr);
    EXPECT_EQ(fifo.size(), 257);
    EXPECT_EQ(fifo.entries.front().obj, things[1]) << "the oldest went";
    EXPECT_EQ(fifo.entries.back().obj, things[257]);
    // The size did not grow, so the cursor stays on the last index, 257 - 1 = 256.
    EXPECT_EQ(fifo.cur, 256);
}

TEST_F(Focus, PrevAndNextStepThroughTheLists)
{
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    focus_thing* c = make<focus_thing>();
    param_focus_set(a, nullptr);
    param_focus_set(b, nullptr);
    param_focus_set(c, nullptr);
    // The cursor starts on the newest entry, 2, goes to 1 and 0, and then wraps to 2. The forward
    // steps below wrap from 2 to 0 in the same way.
    c_fifo::prev();
    EXPECT_EQ(param_focus.list_obj, b);
    c_fifo::prev();
    EXPECT_EQ(param_focus.list_obj, a);
    c_fifo::prev();
    EXPECT_EQ(param_focus.list_obj, c);
    c_fifo::next();
    EXPECT_EQ(param_focus.list_obj, a);
    c_fifo::next();
    EXPECT_EQ(param_focus.list_obj, b);
    // Stepping only moves the cursor. Were each step stored as a new list, the history would grow
    // and its order would change under the user.
    EXPECT_EQ(fifo.size(), 3);
    EXPECT_EQ(fifo.entries[static_cast<size_t>(fifo.cur)].obj, b);
}

TEST_F(Focus, PrevOnOneEntryFocusesItAgain)
{
    focus_thing* a = make<focus_thing>();
    param_focus.focus_line = 4;
    param_focus_set(a, a->p(0));
    param_focus.focus_line = 9;
    // With one entry the step wraps onto itself, yet the entry is still applied: the line goes
    // back from 9 to the 4 stored when a was focused.
    c_fifo::prev();
    EXPECT_EQ(fifo.size(), 1);
    EXPECT_EQ(fifo.cur, 0);
    EXPECT_EQ(param_focus.list_obj, a);
    EXPECT_EQ(param_focus.focus_line, 4);
    EXPECT_EQ(param_focus.focus_param, a->p(0));
    // An empty history does nothing.
    fifo.clear();
    c_fifo::next();
    EXPECT_EQ(fifo.size(), 0);
}

TEST_F(Focus, SetCurAndGetWrapAndCheckTheirIndex)
{
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    param_focus_set(a, a->p(1));
    param_focus_set(b, nullptr);
    // set_cur() wraps its index into the list: with two entries, -1 becomes 1 and 4 becomes 0.
    fifo.set_cur(-1);
    EXPECT_EQ(param_focus.list_obj, b);
    EXPECT_EQ(fifo.cur, 1);
    fifo.set_cur(4);
    EXPECT_EQ(param_focus.list_obj, a);
    EXPECT_EQ(param_focus.focus_param, a->p(1));
    fifo.get(1);
    EXPECT_EQ(param_focus.list_obj, b);
    {
        print_probe probe;
        // get() does not wrap. An index outside the list is reported and the focus stays where it
        // was.
        fifo.get(2);
        EXPECT_TRUE(probe.has("c_fifo::get() entry 2 outside 0..1"));
        EXPECT_EQ(param_focus.list_obj, b);
    }
    // An entry without object is not focused.
    fifo.entries[0].obj = nullptr;
    print_probe probe;
    fifo.set_cur(0);
    EXPECT_TRUE(probe.has("c_obj_ui::set_focus() called with a null pointer, returning"));
    EXPECT_EQ(param_focus.list_obj, b);
}

TEST_F(Focus, WithoutHistoryTheStoreAndRemovalSaySo)
{
    c_fifo::set_instance(nullptr);
    EXPECT_EQ(c_fifo::get_instance(), nullptr);
    focus_thing* a = make<focus_thing>();
    {
        print_probe probe;
        param_focus_set(a, nullptr);
        EXPECT_TRUE(probe.has("c_fifo::_store() called with a null pointer, returning"));
        // Only the storing fails. The focus itself has moved, so the panel works without a
        // history.
        EXPECT_EQ(param_focus.list_obj, a);
    }
    {
        print_probe probe;
        param_focus_forget(nullptr, nullptr);
        EXPECT_TRUE(probe.has("c_fifo::remove() called with a null pointer, returning"));
    }
    c_fifo::set_instance(&fifo);
    EXPECT_EQ(c_fifo::get_instance(), &fifo);
}

// ---------------------------------------------------------------------------
// Forgetting

TEST_F(Focus, DestroyingTheFocusedObjectFallsBackToTheStartingPreferences)
{
    // Has to exist before a is deleted, since the destructor looks for such an object to fall back
    // on. WithoutHistoryTheDestructorStillDropsTheFocus has none, and the focus ends up null
    // there.
    c_pref_start* pref = make<c_pref_start>();
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    param_focus_set(b, nullptr);
    param_focus_set(a, a->p(0));
    // Together with the next line this makes the menu and the pick point at a too, so that every
    // pointer to the object is seen to be cleared by the delete.
    param_focus_menu_set(a, nullptr);
    param_focus.pick_obj = a;
    ASSERT_EQ(fifo.size(), 2);

    delete a;
    EXPECT_EQ(param_focus.focus_obj, pref);
    EXPECT_EQ(param_focus.list_obj, pref);
    // The fallback names the preferences as the listed object but gives no header yet. Code that
    // walks the list range has to cope with this state until the next param_focus_set().
    EXPECT_EQ(param_focus.list_header, nullptr);
    EXPECT_EQ(param_focus.focus_param, nullptr);
    EXPECT_EQ(param_focus.value_param, nullptr);
    EXPECT_EQ(param_focus.pick_obj, nullptr);
    EXPECT_EQ(param_focus.menu_obj, nullptr);
    ASSERT_EQ(fifo.size(), 1);
    EXPECT_EQ(fifo.entries[0].obj, b);

    // The whole-object menu operations now do nothing.
    const UINT32 flags = pref->get_param_header()->flags;
    // With no menu parameter these work on the list's header range, which is now empty, so the
    // flags of the preferences must come out unchanged.
    param_focus_menu_toggle_all();
    param_focus_toggle_mark();
    param_focus_menu_set_to_def();
    EXPECT_EQ(pref->get_param_header()->flags, flags);

    // The next focus on the preferences shows their list.
    param_focus_set(pref, nullptr);
    EXPECT_EQ(param_focus.list_header, pref->get_param_header());
}

TEST_F(Focus, DestroyingAnotherObjectLeavesTheFocus)
{
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    param_focus_set(b, nullptr);
    param_focus_set(a, a->p(0));
    delete b;
    EXPECT_EQ(param_focus.list_obj, a);
    EXPECT_EQ(param_focus.focus_param, a->p(0));
    EXPECT_EQ(fifo.size(), 1);
    // b's entry stood before a's, so removing it shifts a from index 1 to 0 and the cursor has to
    // move along to stay on a.
    EXPECT_EQ(fifo.cur, 0);
}

TEST_F(Focus, ForgettingTheLastEntryMovesTheCursor)
{
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    focus_thing* c = make<focus_thing>();
    param_focus_set(a, nullptr);
    param_focus_set(b, nullptr);
    param_focus_set(c, nullptr);
    EXPECT_EQ(fifo.cur, 2);
    // Called directly, with c still alive, to test the removal apart from the destructor. The
    // cursor was on the removed last entry, so it steps back from 2 to 1.
    param_focus_forget(c, c->get_param_header());
    EXPECT_EQ(fifo.size(), 2);
    EXPECT_EQ(fifo.cur, 1);
    EXPECT_EQ(param_focus.list_header, nullptr) << "c was listed";
    // An entry naming the header as its parameter goes too.
    fifo.entries[0].param = b->get_param_header();
    param_focus_forget(nullptr, b->get_param_header());
    EXPECT_EQ(fifo.size(), 0);
    EXPECT_EQ(fifo.cur, 0);
}

TEST_F(Focus, WithoutHistoryTheDestructorStillDropsTheFocus)
{
    c_fifo::set_instance(nullptr);
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, a->p(1));
    print_probe probe;
    delete a;
    EXPECT_EQ(param_focus.focus_obj, nullptr) << "no starting preferences here";
    EXPECT_EQ(param_focus.focus_param, nullptr);
    EXPECT_EQ(param_focus.list_header, nullptr);
    EXPECT_FALSE(probe.has("c_fifo::remove()")) << "the destructor looks for a history first";
}

// A history that is not the process-wide one (the trackers' start records
// into one of its own) loses a destroyed object's entries too, with or
// without a process-wide history.
TEST_F(Focus, ADestroyedObjectLeavesEveryHistory)
{
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    focus_thing* c = make<focus_thing>();
    c_fifo other;
    // a and b are recorded in the local history and c in the fixture's, so each destruction below
    // can be checked against the list it concerns.
    c_fifo::set_instance(&other);
    param_focus_set(a, nullptr);
    param_focus_set(b, nullptr);
    c_fifo::set_instance(&fifo);
    param_focus_set(c, nullptr);
    ASSERT_EQ(other.size(), 2);
    delete a;
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other.entries[0].obj, b);
    EXPECT_EQ(fifo.size(), 1);
    // Now neither history is the process-wide one, which shows that b is removed from the other
    // list without going through the instance pointer.
    c_fifo::set_instance(nullptr);
    print_probe probe;
    delete b;
    EXPECT_EQ(other.size(), 0);
    EXPECT_EQ(other.cur, 0);
    EXPECT_FALSE(probe.has("c_fifo::remove()"));
    c_fifo::set_instance(&fifo);
    delete c;
    EXPECT_EQ(fifo.size(), 0);
}

TEST_F(Focus, ParameterOfADestroyedObjectIsNotKept)
{
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    focus_thing* c = make<focus_thing>();
    // The list of a, with a parameter of b (an attached object) in focus.
    param_focus_set(a, b->p(0));
    param_focus_set(c, nullptr);
    ASSERT_EQ(fifo.entries[0].param, b->p(0));
    // Coming back to a restores b's parameter from the entry, so when b is deleted it is held by
    // the history and by the live focus; the next call adds the menu.
    param_focus_set(a, nullptr);
    ASSERT_EQ(param_focus.focus_param, b->p(0));
    param_focus_menu_set(a, b->p(1));
    delete b;
    EXPECT_EQ(fifo.size(), 2) << "a's list stays in the history";
    // Only the reference to b's parameter is cleared. The entry itself belongs to a, which still
    // exists, and stays usable.
    EXPECT_EQ(fifo.entries[0].param, nullptr);
    EXPECT_EQ(param_focus.focus_param, nullptr);
    EXPECT_EQ(param_focus.param_focus_menu, nullptr);
    EXPECT_EQ(param_focus.menu_obj, nullptr);
}

// ---------------------------------------------------------------------------
// Status line

TEST_F(Focus, StatusWordMarksTheLineDirty)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, a->p(0));
    param_focus.status_dirty = false;
    EXPECT_EQ(param_focus_status("Inc"), a->p(0));
    EXPECT_TRUE(param_focus.status_dirty);
    EXPECT_STREQ(param_focus.status_text, "Inc");
    param_focus.status_dirty = false;
    // The same word for the same parameter leaves the flag down, so repeating an action does not
    // redraw the line.
    param_focus_status("Inc");
    EXPECT_FALSE(param_focus.status_dirty);
    param_focus_status(std::string(100, 'w').c_str());
    // Longer words are cut to 64 characters. The cut text still differs from "Inc", so the line
    // becomes dirty.
    EXPECT_EQ(std::string(param_focus.status_text), std::string(64, 'w'));
    EXPECT_TRUE(param_focus.status_dirty);
}

TEST_F(Focus, StatusLineBecomesTheWindowTitle)
{
    focus_thing* a = make<focus_thing>();
    a->p(0)->set_value_num_from_double(250);
    param_focus_set(a, a->p(0));
    char text[PARAM_LIST_TEXT_SIZE];
    param_sprint_text(a->p(0), text, PARAM_LIST_TEXT_SIZE);
    param_focus_status_draw();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], std::string("Focus on Focus test with param ") + text);
    EXPECT_FALSE(param_focus.status_dirty);
    param_focus_status_draw();
    EXPECT_EQ(titles.size(), 1u) << "nothing to redraw";

    // Without a list name; the parameter's text is cut at 80 characters.
    a->title.set(std::string(200, 't').c_str());
    // An empty list name selects the short form of the line, "Set on ...", without the "with
    // param" part.
    param_focus.list_name.clear();
    param_focus_set_param(a, a->p(5));
    param_focus_status("Set");
    param_focus_status_draw();
    ASSERT_EQ(titles.size(), 2u);
    param_sprint_text(a->p(5), text, PARAM_LIST_TEXT_SIZE);
    // Takes the first 80 characters of the printed text, so the text must be at least that long;
    // the title of 200 characters sees to that.
    EXPECT_EQ(titles[1], "Set on " + std::string(text, 80));

    // No focus parameter: nothing is drawn and the line stays dirty.
    param_focus_set_param(a, nullptr);
    param_focus_status("Inc");
    param_focus_status_draw();
    EXPECT_EQ(titles.size(), 2u);
    EXPECT_TRUE(param_focus.status_dirty);
}

// ---------------------------------------------------------------------------
// Parameter menu

TEST_F(Focus, MenuSetAndGet)
{
    focus_thing* a = make<focus_thing>();
    param_focus.focus_verbose = true;
    // Taken as a base because the object may have been attached before; only the difference made
    // by the call matters.
    const INT32 before = a->attach_calls;
    {
        print_probe probe;
        param_focus_menu_set(a, a->p(1));
        EXPECT_TRUE(probe.has("param_focus_menu is count"));
        EXPECT_EQ(a->attach_calls, before + 1) << "attached for the verbose line";
    }
    {
        print_probe probe;
        param_focus_menu_set(a, a->p(1));
        // The check for an unchanged menu comes before the verbose message, so a repeated call
        // prints nothing.
        EXPECT_TRUE(probe.quiet()) << "unchanged: nothing happens";
    }
    const INT32 calls = a->attach_calls;
    EXPECT_EQ(param_focus_menu_get(), a->p(1));
    EXPECT_EQ(a->attach_calls, calls + 1);
}

TEST_F(Focus, MenuAtLinePicksTheLineUnlessTheViewHoldsTheMenu)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, nullptr);
    ASSERT_EQ(param_list_draw(a), 0);
    EXPECT_TRUE(param_focus_menu_at_line(4));
    EXPECT_EQ(param_focus.param_focus_menu, a->p(2));
    EXPECT_EQ(param_focus.menu_obj, a);
    param_focus.menu_held = true;
    EXPECT_TRUE(param_focus_menu_at_line(2));
    EXPECT_EQ(param_focus.param_focus_menu, a->p(2));
    param_focus.menu_held = false;
    // A line that does not exist clears the menu parameter as well as returning false, so a later
    // operation cannot act on the previous one.
    EXPECT_FALSE(param_focus_menu_at_line(-1));
    EXPECT_EQ(param_focus.param_focus_menu, nullptr);
}

TEST_F(Focus, ToggleAllFollowsTheParameterState)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, nullptr);
    c_param* p = a->p(0);
    struct row {
        UINT32 before, after;
    };
    // If any of the expand bits is set, all of them are cleared; only when none is set are they
    // all switched on. The last row shows that the mark is not one of them and survives.
    const row rows[] = {
        {PARAM_SHOW_INS, 0},
        {0, PARAM_EXPAND_ALL},
        {PARAM_EXPAND_ALL, 0},
        {PARAM_OPEN | PARAM_MARKED, PARAM_MARKED},
    };
    for (const row& r : rows) {
        // Clears just the bits under test before setting the row's own, so the parameter's other
        // flags stay as they were.
        p->flags = (p->flags & ~(PARAM_EXPAND_ALL | PARAM_MARKED)) | r.before;
        param_focus_menu_set(a, p);
        param_focus_menu_toggle_all();
        EXPECT_EQ(p->flags & (PARAM_EXPAND_ALL | PARAM_MARKED), r.after) << std::hex << r.before;
    }
}

TEST_F(Focus, SingleBitOperations)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, nullptr);
    c_param* p = a->p(1);
    p->flags &= ~(PARAM_EXPAND_ALL | PARAM_MARKED);
    param_focus_menu_set(a, p);
    const INT32 calls = a->attach_calls;
    param_focus_menu_toggle_out();
    EXPECT_EQ(p->flags & PARAM_EXPAND_ALL, PARAM_SHOW_OUTS);
    param_focus_menu_toggle_in();
    EXPECT_EQ(p->flags & PARAM_EXPAND_ALL, PARAM_SHOW_OUTS | PARAM_SHOW_INS);
    param_focus_menu_toggle_out();
    EXPECT_EQ(p->flags & PARAM_EXPAND_ALL, PARAM_SHOW_INS);
    param_focus_toggle_mark();
    EXPECT_TRUE(p->flags & PARAM_MARKED);
    param_focus_menu_mark();
    EXPECT_TRUE(p->flags & PARAM_MARKED);
    param_focus_menu_unmark();
    EXPECT_FALSE(p->flags & PARAM_MARKED);
    param_focus_toggle_mark();
    EXPECT_TRUE(p->flags & PARAM_MARKED);
    // Seven calls were made since the count was taken: three of in and out, two toggles of the
    // mark, one mark and one unmark.
    EXPECT_EQ(a->attach_calls, calls + 7) << "every menu operation attaches first";
}

TEST_F(Focus, WholeObjectOperationsChangeTheHeader)
{
    focus_thing* a = make<focus_thing>();
    param_focus_set(a, nullptr);
    c_param* header = a->get_param_header();
    ASSERT_EQ(header->flags & PARAM_EXPAND_ALL, PARAM_EXPAND_ALL);
    const UINT32 first = a->p(0)->flags;
    // No menu parameter was set, so the operation falls back to the range from list_header to
    // list_end, which is the header alone.
    param_focus_menu_toggle_all();
    EXPECT_EQ(header->flags & PARAM_EXPAND_ALL, 0u);
    param_focus_menu_toggle_in();
    EXPECT_EQ(header->flags & PARAM_EXPAND_ALL, PARAM_SHOW_INS);
    param_focus_menu_mark();
    EXPECT_TRUE(header->flags & PARAM_MARKED);
    param_focus_toggle_mark();
    EXPECT_FALSE(header->flags & PARAM_MARKED);
    EXPECT_EQ(a->p(0)->flags, first) << "the range is the header alone";
}

TEST_F(Focus, ResetsToDefaultsAndInitialValues)
{
    focus_thing* a = make<focus_thing>();
    focus_thing* b = make<focus_thing>();
    param_focus_set(a, nullptr);

    // One parameter.
    a->gain = 7;
    param_focus_menu_set(a, a->p(0));
    param_focus_menu_set_to_def();
    EXPECT_FLOAT_EQ(a->gain, 1.0f);
    param_focus_menu_set_to_ina();
    EXPECT_FLOAT_EQ(a->gain, 0.0f);

    // A header names its object: all its parameters.
    b->gain = 9;
    b->count = 9;
    // Naming a header as the menu parameter resets every resettable value of its object, although
    // the listed object is a and not b.
    param_focus_menu_set(b, b->get_param_header());
    param_focus_menu_set_to_def();
    EXPECT_FLOAT_EQ(b->gain, 1.0f);
    EXPECT_EQ(b->count, 5);
    EXPECT_TRUE(b->on);
    param_focus_menu_set_to_ina();
    EXPECT_EQ(b->count, 0);
    EXPECT_FALSE(b->on);

    // The whole object: the range holds the header alone, which has no value.
    a->gain = 3;
    // Clearing the menu switches to the whole-object range. Unlike the case above, the header is
    // then treated as one parameter without a value, so gain keeps its 3.
    param_focus_menu_set(nullptr, nullptr);
    param_focus_menu_set_to_def();
    EXPECT_FLOAT_EQ(a->gain, 3.0f);
}

TEST_F(Focus, DisconnectTheMenuParameter)
{
    focus_thing* a = make<focus_thing>();
    c_trax* trax = make<c_trax>();
    // The first connection leaves from the parameter and fills its outs; the second arrives at it
    // and fills its ins.
    ASSERT_EQ(c_connex::connect(a, a->p(0), trax, nullptr), 0);
    ASSERT_EQ(c_connex::connect(trax, nullptr, a, a->p(0)), 0);
    param_focus_set(a, nullptr);
    param_focus_menu_set(a, a->p(0));
    // One call removes one side only: the outs go first while there are any, and the ins need a
    // second call.
    param_focus_menu_disconnect();
    EXPECT_TRUE(a->p(0)->more->outs == nullptr || a->p(0)->more->outs->empty());
    ASSERT_TRUE(a->p(0)->more->ins != nullptr);
    EXPECT_EQ(a->p(0)->more->ins->size(), 1u);
    param_focus_menu_disconnect();
    EXPECT_TRUE(a->p(0)->more->ins->empty());
}

TEST_F(Focus, DisconnectAllTraxsOfTheCurrentModuleAfterConfirmation)
{
    // Static because module_get_traxs takes a function without captures; the lambda below can
    // reach a static local but not an ordinary one.
    static c_traxs* group = nullptr;
    c_module* module = make<c_module>();
    focus_thing* target = make<focus_thing>();
    group = make<c_traxs>();
    c_trax* trax = group->get(0);
    ASSERT_NE(trax, nullptr);
    ASSERT_EQ(c_connex::connect(target, target->p(0), trax, nullptr), 0);
    c_module::cur = module;
    module_get_traxs = [](c_obj_ui*) -> c_traxs* { return group; };

    // SetUp() does not empty this list, so boxes recorded by another test are dropped here before
    // they are counted.
    boxes.clear();
    system_box_set_script_hook(answer_ok);
    // Another list: no question, nothing unplugged.
    param_focus_set(target, nullptr);
    param_focus_menu_disconnect();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(target->p(0)->more->outs->size(), 1u);
    // Without a current module of the container: nothing either, even
    // while a module is being loaded.
    param_focus_set(group, nullptr);
    c_module::cur = nullptr;
    // Shows that only c_module::cur counts: module_current is set here and the operation still
    // asks nothing.
    module_current = module;
    param_focus_menu_disconnect();
    EXPECT_TRUE(boxes.empty());
    module_current = nullptr;
    c_module::cur = module;

    system_box_set_script_hook(answer_cancel);
    param_focus_menu_disconnect();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Confirmation: Really disconnect all Global traxs ?");
    // Cancel has to leave the connection alone; the same call with OK below removes it.
    EXPECT_EQ(target->p(0)->more->outs->size(), 1u);

    system_box_set_script_hook(answer_ok);
    param_focus_menu_disconnect();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(target->p(0)->more->outs->empty());
    c_module::cur = nullptr;
    // A static outlives the test, while the object it points to belongs to this test's model.
    group = nullptr;
}
