// The parameter list display, checked through the text service's recording
// sink: line layout and glyph columns, scrolling, picking (which must count
// lines as the draw does), colour classes of lines, value words and
// comments, the shared-prefix rule, marked parameters, connections and
// attached objects, sliders and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "draw/text.h"
#include "object/connex.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "tree/traxs.h"

namespace {

// ---------------------------------------------------------------- test classes

const c_param_def list_defs[] = {
    {param_type::Fp32, "speed", 1, 0.5f, 0, 10},
    {param_type::Group, "motion...", 3, 0, 0, 0},
    {param_type::Int32, "count", 0, 1, 0, 100},
    {param_type::Bool, "on", 0, 1, 0, 1},
    {param_type::String, "title", 0, 0, 0, 0},
    {param_type::Group_closed, "more...", 1, 0, 0, 0},
    {param_type::UInt32, "mask", 0, 0, 0, 100},
    {param_type::Fp32, "last", 0, 0, 0, 1},
    {param_type::None, "child->", 0, 0, 0, 0},
};
// Nine rows, and also nine drawn lines while both groups keep their initial state, but by
// coincidence: the object's header adds a line and the closed group hides "mask". Adding a row
// changes this count, the enum below and most line numbers in the tests.
constexpr INT32 LIST_DEFS_NB = 9;

// Positions (0-based) in list_defs.
enum : INT32 { SPEED, MOTION, COUNT, ON, TITLE, MORE, MASK, LAST, CHILD };

// The main test object. Its rows cover a leaf, an open group with three members, a closed group
// with one member and an unbound link row, so many tests need no other class.
class list_thing : public c_obj_ui {
public:
    list_thing() : c_obj_ui(get_factory()) { param_init_with(list_defs, LIST_DEFS_NB); }
    static c_factory_base* get_factory()
    {
        // The function-local static is built on the first call, so the constructor can ask for the
        // factory whatever the order in which other statics are initialised.
        static c_factory<list_thing> factory("list_thing", c_obj_ui::get_factory(), "List test", "ltest", nullptr);
        return &factory;
    }
    // Gives the rows with a value their storage. MOTION, MORE and CHILD are left without one: two
    // are groups, and the last serves to attach objects.
    void param_bind() override
    {
        p(SPEED)->value = &speed;
        p(COUNT)->value = &count;
        p(ON)->value = &on;
        p(TITLE)->value = &title;
        p(MASK)->value = &mask;
        p(LAST)->value = &last;
    }
    // Takes a row position from the enum, not a line of the list. MASK is row 6, for example, but
    // has no line until its group is opened.
    c_param* p(INT32 i) { return _params.get_param(i); }

    // The zeros of these fields are not what the tests see: after creation the list shows the
    // defaults of the table, such as 0.5 for speed and 1 for count.
    FLOAT32 speed = 0;
    INT32 count = 0;
    bool on = false;
    o_str title;
    UINT32 mask = 0;
    FLOAT32 last = 0;
};

// Twenty-nine integers v00 .. v28: a list of thirty lines.
std::vector<c_param_def> make_long_defs()
{
    std::vector<c_param_def> defs;
    for (INT32 i = 0; i < 29; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "v%02d", i);
        defs.emplace_back(param_type::Int32, name, 0, 0, 0, 100);
    }
    return defs;
}
// The vector is const and lives until the program ends, so the pointer from data() that the
// constructor passes on stays valid for every long_list.
const std::vector<c_param_def> long_defs = make_long_defs();

// With its header this list has thirty lines, long enough to be scrolled or cut off by a low
// panel. Parameter vNN stands at 0-based line NN + 1.
class long_list : public c_obj_ui {
public:
    long_list() : c_obj_ui(get_factory()) { param_init_with(long_defs.data(), static_cast<INT32>(long_defs.size())); }
    static c_factory_base* get_factory()
    {
        static c_factory<long_list> factory("long_list", c_obj_ui::get_factory(), "Long list", "llist", nullptr);
        return &factory;
    }
    void param_bind() override
    {
        // Binds as many rows as were initialised. The values array must therefore have at least as
        // many entries as make_long_defs() makes rows, 29 at present.
        for (INT32 i = 0; i < _params.nb; i++)
            _params.get_param(i)->value = &values[i];
    }
    INT32 values[29] = {};
};

// The order of the rows is the test: each name is compared with the line drawn before it. "tex_v"
// follows a name with the same "tex_", "tex" follows a longer name, and "tex_w" follows a shorter
// one.
const c_param_def prefix_defs[] = {
    {param_type::Fp32, "tex_u", 0, 0, 0, 1},
    {param_type::Fp32, "tex_v", 0, 0, 0, 1},
    {param_type::Fp32, "tex", 0, 0, 0, 1},
    {param_type::Fp32, "tex_w", 0, 0, 0, 1},
};

class prefix_thing : public c_obj_ui {
public:
    prefix_thing() : c_obj_ui(get_factory()) { param_init_with(prefix_defs, 4); }
    static c_factory_base* get_factory()
    {
        static c_factory<prefix_thing> factory("prefix_test", c_obj_ui::get_factory(), "Prefix", "ptx", nullptr);
        return &factory;
    }
    void param_bind() override
    {
        for (INT32 i = 0; i < 4; i++)
            _params.get_param(i)->value = &values[i];
    }
    FLOAT32 values[4] = {};
};

// Each list holds a single word, at index 0. The symbolic values of word_thing start at 0, so the
// word is shown without setting anything.
const char* const names_on[] = {"On"};
const char* const names_none[] = {"None"};
const char* const names_owner[] = {"owner"};
const char* const names_once[] = {"oncE"};
const char* const names_off[] = {"oFF"};
const char* const names_onward[] = {"ONward"};

const c_param_def word_defs[] = {
    {param_type::Bool, "a_on", 0, 1, 0, 1},
    {param_type::Bool, "b_off", 0, 0, 0, 1},
    {param_type::Symbolic, "c_sym", 0, 0, 0, 0, nullptr, names_on},
    {param_type::Symbolic, "d_sym", 0, 0, 0, 0, nullptr, names_none},
    {param_type::Symbolic, "e_sym", 0, 0, 0, 0, nullptr, names_owner},
    {param_type::Symbolic, "f_sym", 0, 0, 0, 0, nullptr, names_once},
    {param_type::Symbolic, "g_sym", 0, 0, 0, 0, nullptr, names_off},
    {param_type::Symbolic, "h_sym", 0, 0, 0, 0, nullptr, names_onward},
    {param_type::String, "i_str", 0, 0, 0, 0},
    {param_type::String, "j_str", 0, 0, 0, 0},
    {param_type::Int32, "k_num", 0, 5, 0, 10},
    {param_type::Int32, "l_num", 0, 5, 0, 10},
};
constexpr INT32 WORD_DEFS_NB = 12;

class word_thing : public c_obj_ui {
public:
    word_thing() : c_obj_ui(get_factory()) { param_init_with(word_defs, WORD_DEFS_NB); }
    static c_factory_base* get_factory()
    {
        static c_factory<word_thing> factory("word_thing", c_obj_ui::get_factory(), "Words", "wtx", nullptr);
        return &factory;
    }
    void param_bind() override
    {
        _params.get_param(0)->value = &b[0];
        _params.get_param(1)->value = &b[1];
        // The symbolic rows are 2 to 7, and sym is indexed by row number to keep the loop plain.
        // Its first two entries are not bound to anything.
        for (INT32 i = 2; i < 8; i++)
            _params.get_param(i)->value = &sym[i];
        _params.get_param(8)->value = &s[0];
        _params.get_param(9)->value = &s[1];
        _params.get_param(10)->value = &n[0];
        _params.get_param(11)->value = &n[1];
    }
    bool b[2] = {};
    UINT32 sym[8] = {};
    o_str s[2];
    INT32 n[2] = {};
};

// An object that describes itself and draws a preview.
class widget_thing : public list_thing {
public:
    // Handed out by address through get_description(), so a test can change the text between two
    // draws and see the next draw pick it up.
    o_str description;
    // Counts the calls of draw_preview(), which lets a test check that one draw of the list draws
    // the widget once.
    INT32 previews = 0;
    bool has_preview() override { return true; }
    void draw_preview() override { previews++; }
    o_str* get_description() override { return &description; }
};

// A single row without a value, whose purpose is to carry an attached object. Linking several of
// these gives a list that goes one depth deeper with each line.
const c_param_def chain_defs[] = {
    {param_type::None, "next->", 0, 0, 0, 0},
};

class chain_thing : public c_obj_ui {
public:
    chain_thing() : c_obj_ui(get_factory()) { param_init_with(chain_defs, 1); }
    static c_factory_base* get_factory()
    {
        static c_factory<chain_thing> factory("chain_thing", c_obj_ui::get_factory(), "Chain", "ctx", nullptr);
        return &factory;
    }
};

// Never calls param_init_with(), so it has no parameter header. This is the object that
// param_list_draw() must refuse with its second message.
class bare_list : public c_obj_ui {
public:
    bare_list() : c_obj_ui(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<bare_list> factory("bare_list", c_obj_ui::get_factory(), "Bare list", "blx", nullptr);
        return &factory;
    }
};

// Reads one glyph code from a drawn line. The cast matters because plain char may be signed: code
// 140 would otherwise come back as -116 and match no glyph constant. A column past the end gives 0
// instead of reading outside the string.
UINT8 glyph(const std::string& line, size_t column)
{
    return column < line.size() ? static_cast<UINT8>(line[column]) : 0;
}

// These counters stand at namespace scope so that the hook lambdas can reach them without a
// capture. SetUp() sets them back to zero for each test.
INT32 gl_pushes = 0;
INT32 gl_pops = 0;

// ---------------------------------------------------------------- fixture

class ListDisplay : public object_model_test {
protected:
    // Receives what the text service draws. It is a member of the fixture, so it must be taken out
    // of the service before the fixture is destroyed, which TearDown() does.
    text_record_sink sink;
    text_sink* saved_sink = nullptr;

    void SetUp() override
    {
        object_model_test::SetUp();
        // Focus, list and panel are globals shared by the tests. Without fresh records a scroll
        // position or focus left by one test would change the line numbers of the next.
        param_focus = param_focus_rec();
        param_list = param_list_rec();
        param_list_panel = param_list_panel_rec();
        // Room for far more lines than most tests draw. At 12 per line, 1200 / 12 - 2 makes 98 the
        // last line, so a list is cut only where a test lowers the height itself.
        param_list_panel.height = 1200;
        text_colors_reset();
        // Without a table the glyphs take the default advance, which the pen positions in
        // SharedPrefixIsLeftOut are computed from.
        text_set_advance_table(nullptr);
        text_focus_update(0.0);
        saved_sink = text_set_sink(&sink);
        gl_pushes = gl_pops = 0;
    }
    void TearDown() override
    {
        object_model_test::TearDown();
        // Puts back the sink that SetUp() replaced. The service would otherwise keep a pointer to
        // a member of a fixture that is gone.
        text_set_sink(saved_sink);
        param_list_gl_push = nullptr;
        param_list_gl_pop = nullptr;
        param_list_status_header = nullptr;
        param_focus = param_focus_rec();
        param_list = param_list_rec();
        param_list_panel = param_list_panel_rec();
    }
    template <class T>
    T* make()
    {
        return c_obj_ui::obj_new<T>(c_root::root);
    }
    // Draws the object's list between text_begin and text_end.
    void draw(c_obj_ui* obj)
    {
        // The helper returns void because the fatal gtest assertions below need that. A failure
        // leaves this helper but not the test that called it, so the test's own checks still run.
        text_begin();
        ASSERT_EQ(param_list_draw(obj), 0);
        text_end();
        // line_count also counts the lines scrolled off the top, while the sink sees the shown
        // ones. With thirty lines and line_first at 20, ten lines are recorded.
        ASSERT_EQ(sink.line_total(), param_list.line_count - param_list.line_first)
            << "one recorded line per shown list line";
    }
    // The index is 0-based and counts recorded lines, whereas pick() takes 1-based lines of the
    // whole list. Recorded line i is therefore list line line_first + i + 1, and the two differ by
    // one when nothing is scrolled.
    std::string line(INT32 i) const { return sink.line_text(i); }
    const text_line_record& rec(INT32 i) const { return sink.lines[static_cast<size_t>(i)]; }
    // The parameter and owner on a line.
    c_param* pick(c_obj_ui* obj, INT32 l) { return param_list_pick(obj->get_param_header(), l); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Layout

TEST_F(ListDisplay, LastLineThatFits)
{
    struct row {
        FLOAT32 height, line_height;
        INT32 first, last;
    };
    // The last line is first + whole lines in the panel - 2. For 125 / 12 that is 0 + 10 - 2 = 8,
    // the part line being dropped; a panel of one line gives -1. A line height of 0 cannot be
    // divided by and gives back the first line.
    const row rows[] = {
        {120, 12, 0, 8}, {125, 12, 0, 8}, {120, 12, 5, 13}, {12, 12, 0, -1}, {0, 12, 3, 1}, {120, 0, 4, 4},
    };
    for (const row& r : rows) {
        param_list_panel.height = r.height;
        param_list_panel.line_height = r.line_height;
        EXPECT_EQ(param_list_last_line(r.first), r.last) << r.height << " " << r.line_height << " " << r.first;
    }
}

TEST_F(ListDisplay, ThirtyLinesScrolledToTwentyFiveComeBackToTwenty)
{
    long_list* obj = make<long_list>();
    // This draw has to come first: the scroll limit is taken from the line count that the previous
    // draw left behind.
    draw(obj);
    ASSERT_EQ(param_list.line_count, 30);
    // The integer line and the floating position are set together, and both must be brought back.
    // The limit keeps ten lines in view: 30 - 10 = 20.
    param_list.scroll_line = 25;
    param_list.scroll = 25;
    draw(obj);
    EXPECT_EQ(param_list.scroll_line, 20);
    EXPECT_FLOAT_EQ(param_list.scroll, 20.0f);
    EXPECT_EQ(param_list.line_first, 20);
    EXPECT_EQ(param_list.line_count, 30);
    ASSERT_EQ(sink.line_total(), 10);
    EXPECT_NE(line(0).find("v19"), std::string::npos) << "line 21 is the first shown";
    // Within the list: no change.
    param_list.scroll_line = 20;
    draw(obj);
    EXPECT_EQ(param_list.scroll_line, 20);
    // A list shorter than ten lines starts at its top from the draw after
    // the one that counted it.
    param_list.scroll_line = 3;
    // The first draw of the small list is still limited by the 30 lines of the long one, so 3 is
    // accepted. That draw counts 9 lines, fewer than the ten to keep in view, and the second draw
    // goes back to 0.
    list_thing* small = make<list_thing>();
    draw(small);
    EXPECT_EQ(param_list.scroll_line, 3);
    EXPECT_EQ(param_list.line_count, 9);
    draw(small);
    EXPECT_EQ(param_list.scroll_line, 0);
}

TEST_F(ListDisplay, WalkStopsAtTheLastLineThatFits)
{
    long_list* obj = make<long_list>();
    param_list_panel.height = 12 * 11;  // last line 9
    draw(obj);
    EXPECT_EQ(param_list.line_last, 9);
    EXPECT_EQ(param_list.line_count, 9);
    EXPECT_EQ(sink.line_total(), 9);
    // Nine lines are the header and eight parameters, so the last one drawn is v07.
    EXPECT_NE(line(8).find("v07"), std::string::npos);
    // Both functions read the state the draw has just left: the count has reached line_last, so no
    // further line fits, though the current one is still in view.
    EXPECT_TRUE(param_list_line_fits() == false);
    EXPECT_TRUE(param_list_line_visible());
}

TEST_F(ListDisplay, GlyphColumnsOfATree)
{
    list_thing* obj = make<list_thing>();
    // Both parameters are marked as referenced, but the glyph needs a free column at the left.
    // count at depth 2 has one; speed at depth 1 has its column 0 taken by the branch.
    obj->p(COUNT)->flags |= PARAM_REFERENCED;
    obj->p(SPEED)->flags |= PARAM_REFERENCED;
    draw(obj);
    ASSERT_EQ(param_list.line_count, 9);
    using namespace param_glyph;
    struct row {
        INT32 line;
        std::vector<UINT8> columns;
    };
    const row rows[] = {
        {0, {Header_open, Opened}},             // header at depth 0: its node glyph first
        {1, {Blank, Leaf, State}},              // speed: branch glyph of the header (140), no script glyph
        {2, {Blank, Node_open, Opened}},        // open group
        {3, {Script_ref, Branch, Leaf, State}}, // count at depth 2: script reference in column 0
        {4, {Blank, Branch, Leaf, State}},      // on
        {5, {Blank, Branch, Leaf_last, State}}, // title: last of the group
        {6, {Blank, Node, State}},              // closed group
        {7, {Blank, Leaf, State}},              // last
        {8, {Blank, Leaf_last, State}},         // child->: last of the object
    };
    // Compares just the listed leading columns of each line. The name and value that follow are
    // checked separately below.
    for (const row& r : rows) {
        const std::string text = line(r.line);
        for (size_t c = 0; c < r.columns.size(); c++)
            EXPECT_EQ(glyph(text, c), r.columns[c]) << "line " << r.line << " column " << c;
    }
    // Text starts at column depth + 2, after the branch columns, the node glyph and the state
    // glyph. That is 4 for count at depth 2 and 3 for speed at depth 1.
    EXPECT_EQ(line(3).substr(4, 5), "count");
    EXPECT_EQ(line(1).substr(3, 5), "speed");
}

TEST_F(ListDisplay, GroupsLastOfTheirLevel)
{
    list_thing* obj = make<list_thing>();
    // The flag is set by hand on groups that do have rows after them. It changes the glyphs and
    // nothing else: the rows that follow are still drawn in the same order.
    obj->p(MOTION)->flags |= PARAM_LEVEL_END;
    obj->p(MORE)->flags |= PARAM_LEVEL_END;
    draw(obj);
    using namespace param_glyph;
    EXPECT_EQ(glyph(line(2), 1), Node_last_open);
    EXPECT_EQ(glyph(line(3), 1), Blank) << "members of a last group continue with a blank branch";
    EXPECT_EQ(glyph(line(5), 1), Blank);
    EXPECT_EQ(glyph(line(6), 1), Node_last);
    // Opened, the closed group shows its member one depth deeper.
    obj->p(MORE)->flags |= PARAM_OPEN;
    draw(obj);
    // The nine lines of before and "mask", which the opened group now shows. Closing the first
    // group further down takes its three members away and leaves seven.
    EXPECT_EQ(param_list.line_count, 10);
    EXPECT_EQ(glyph(line(6), 1), Node_last_open);
    EXPECT_EQ(glyph(line(7), 1), Blank);
    EXPECT_EQ(line(7).substr(4, 4), "mask");
    // Closed, the first group hides its members.
    obj->p(MOTION)->flags &= ~PARAM_OPEN;
    draw(obj);
    EXPECT_EQ(param_list.line_count, 7);
    EXPECT_EQ(glyph(line(2), 1), Node_last);
}

TEST_F(ListDisplay, LockedParameterShowsTheLockGlyph)
{
    list_thing* obj = make<list_thing>();
    obj->p(SPEED)->set_lock(true);
    draw(obj);
    // At depth 1 the state glyph stands in column 2, after the branch and the leaf. The lock takes
    // the place of the usual State glyph there.
    EXPECT_EQ(glyph(line(1), 2), param_glyph::Locked);
}

TEST_F(ListDisplay, TextLinesOfParameters)
{
    list_thing* obj = make<list_thing>();
    c_param* title = obj->p(TITLE);
    struct row {
        const char* text;  // null: never set
        INT32 lines;
    };
    // The number of lines is one more than the line breaks, but never above three. The row with
    // null must stay first, because it checks the title before any text has been set.
    const row rows[] = {{nullptr, 1}, {"", 1}, {"one", 1}, {"a\nb", 2}, {"a\nb\nc", 3}, {"a\nb\nc\nd\ne", 3}};
    for (const row& r : rows) {
        if (r.text)
            obj->title.set(r.text);
        EXPECT_EQ(param_list_text_lines(title), r.lines) << (r.text ? r.text : "(none)");
    }
    // Anything but a text counts as one line, and so does a null parameter, so the result can be
    // added to a line number without a check.
    EXPECT_EQ(param_list_text_lines(obj->p(SPEED)), 1);
    EXPECT_EQ(param_list_text_lines(obj->p(MOTION)), 1);
    EXPECT_EQ(param_list_text_lines(nullptr), 1);

    // A five-line text takes three lines of the list.
    draw(obj);
    // The title still holds the last text of the table, "a\nb\nc\nd\ne". It takes three lines
    // instead of one, hence 9 + 2 = 11.
    EXPECT_EQ(param_list.line_count, 11);
    EXPECT_NE(line(5).find("title \"a"), std::string::npos) << line(5);
    EXPECT_EQ(line(6), "b");
    // The closing quote goes on the last line shown. "d" and "e" are cut off before it.
    EXPECT_EQ(line(7), "c\"");
    EXPECT_EQ(pick(obj, 7), title);
    EXPECT_EQ(pick(obj, 8), title);
    EXPECT_EQ(pick(obj, 9), obj->p(MORE));
}

// ---------------------------------------------------------------------------
// Picking

TEST_F(ListDisplay, MarkedParameterTakesTwelveLines)
{
    list_thing* obj = make<list_thing>();
    obj->p(COUNT)->set_mark();
    draw(obj);
    ASSERT_EQ(param_list.line_count, 20);
    for (INT32 l = 4; l <= 15; l++)
        EXPECT_EQ(pick(obj, l), obj->p(COUNT)) << l;
    EXPECT_EQ(pick(obj, 3), obj->p(MOTION));
    EXPECT_EQ(pick(obj, 16), obj->p(ON));
    // pick() returns the parameter and also leaves its owner in param_focus.pick_obj. That second
    // result is needed where lines of several objects are mixed in one list.
    EXPECT_EQ(param_focus.pick_obj, obj);

    // The detail lines, under a "|" state column.
    const std::vector<std::string> labels = {"is  Int32", "at  0x", "value in hex  0x00000001", "ina  1.",
                                             "def  0.",   "min  0.", "max  100.", "flags  0x1",
                                             "out_nb  0", "in_nb  0", "param_attached_nb  0"};
    for (size_t k = 0; k < labels.size(); k++) {
        const std::string text = line(4 + static_cast<INT32>(k));
        EXPECT_EQ(glyph(text, 3), param_glyph::Branch) << k;
        // Compares only the start of each line, since what follows can differ from run to run, as
        // the address after "at  0x" does.
        EXPECT_EQ(text.substr(4, labels[k].size()), labels[k]) << k;
    }

    // Scrolled so that the marked parameter's own line is above the view:
    // the lines keep their numbers.
    param_list.scroll_line = 7;
    draw(obj);
    EXPECT_EQ(param_list.line_first, 7);
    EXPECT_EQ(line(0).substr(4, 7), "ina  1.");
    EXPECT_EQ(pick(obj, 10), obj->p(COUNT));
    EXPECT_EQ(pick(obj, 16), obj->p(ON));
}

TEST_F(ListDisplay, PickBeforeTheFirstLineGivesTheHeaderAndBeyondTheEndNothing)
{
    list_thing* obj = make<list_thing>();
    draw(obj);
    EXPECT_EQ(pick(obj, 0), obj->get_param_header());
    EXPECT_EQ(pick(obj, 1), obj->get_param_header());
    EXPECT_EQ(pick(obj, 10), nullptr);
    EXPECT_EQ(param_list_pick(nullptr, 1), nullptr);
    // param_list_param_at_line() has no header argument and takes the list from param_focus, so
    // the header must be set before it is called.
    param_focus.list_header = obj->get_param_header();
    EXPECT_EQ(param_list_param_at_line(-1), nullptr);
    EXPECT_EQ(param_list_param_at_line(2), obj->p(SPEED));
}

TEST_F(ListDisplay, DrawAndPickCountLinesAlike)
{
    list_thing* obj = make<list_thing>();
    list_thing* child = make<list_thing>();
    c_trax* trax = make<c_trax>();
    c_trax* trax_in = make<c_trax>();
    obj->title.set("a\nb\nc\nd");
    obj->p(COUNT)->set_mark();
    obj->p(MORE)->flags |= PARAM_OPEN;
    obj->p(CHILD)->attach_obj(child);
    obj->p(CHILD)->flags |= PARAM_OPEN;
    child->p(LAST)->set_mark();
    ASSERT_EQ(c_connex::connect(obj, obj->p(SPEED), trax, nullptr), 0);
    ASSERT_EQ(c_connex::connect(trax_in, nullptr, obj, obj->p(ON)), 0);
    obj->p(SPEED)->flags |= PARAM_SHOW_OUTS;
    obj->p(ON)->flags |= PARAM_SHOW_INS;
    draw(obj);
    const INT32 count = param_list.line_count;
    // Makes sure that the marks, the opened links and the connections really added lines. The
    // plain object has nine, and with those the loop below would prove little.
    ASSERT_GT(count, 40);

    // For each line, the picked parameter's lines as the draw numbers them
    // (its focus line is its last text line) hold that line.
    c_param* previous = nullptr;
    INT32 first_of_previous = 0;
    for (INT32 l = 1; l <= count; l++) {
        SCOPED_TRACE(l);
        c_param* p = pick(obj, l);
        ASSERT_NE(p, nullptr);
        c_obj_ui* owner = param_focus.pick_obj;
        // The focus is a parameter together with its owner. The draw reports the line it gave to
        // that pair, which is compared with the line that pick() was asked for.
        param_focus.focus_param = p;
        param_focus.focus_obj = owner;
        // Cleared before the draw, so that a line left by the round before cannot pass as the
        // result of this one.
        param_focus.focus_line = -1;
        draw(obj);
        const INT32 last_text = param_focus.focus_line;
        const INT32 first = last_text - param_list_text_lines(p) + 1;
        const INT32 end = last_text + ((p->flags & PARAM_MARKED) ? PARAM_LIST_DETAIL_LINES : 0);
        EXPECT_LE(first, l);
        EXPECT_GE(end, l);
        if (p != previous) {
            // This catches a pick that moves to the next parameter too early or too late. The
            // range checks alone would accept a late change between two overlapping ranges.
            EXPECT_EQ(first, l) << "a new parameter starts on its first line";
            previous = p;
            first_of_previous = first;
        } else {
            EXPECT_EQ(first, first_of_previous);
        }
        // The line drawn there begins the parameter's text at its column.
        if (l == first && !(p->flags & PARAM_MARKED)) {
            // Nothing is scrolled here, so list line l is recorded line l - 1.
            const std::string text = line(l - 1);
            EXPECT_NE(text.find(p->get_name()), std::string::npos) << text;
        }
    }
    EXPECT_EQ(pick(obj, count + 1), nullptr);
}

// ---------------------------------------------------------------------------
// Colours

TEST_F(ListDisplay, LineClassesAndTheFocusLine)
{
    list_thing* obj = make<list_thing>();
    obj->p(LAST)->flags |= PARAM_UNAVAILABLE;
    param_focus.focus_param = obj->p(COUNT);
    param_focus.focus_obj = obj;
    draw(obj);
    EXPECT_EQ(param_focus.focus_line, 4);
    struct row {
        INT32 line;
        INT32 cls;
    };
    const row rows[] = {{0, 9}, {1, 0}, {2, 9}, {3, 0}, {6, 9}, {7, 1}};
    for (const row& r : rows) {
        ASSERT_FALSE(rec(r.line).pieces.empty());
        EXPECT_EQ(rec(r.line).pieces[0].color_class, r.cls) << r.line;
        EXPECT_EQ(rec(r.line).pieces[0].focus, r.line == 3) << r.line;
    }
    // The value word of an unavailable parameter.
    EXPECT_EQ(rec(7).pieces.back().color_class, 3);
    EXPECT_TRUE(rec(3).pieces.back().focus) << "the whole focus line";
}

TEST_F(ListDisplay, NodeClassesByDepth)
{
    // A chain of objects, each linking the next: nodes at depths 0, 1, 2, ...
    std::vector<chain_thing*> chain;
    for (INT32 i = 0; i < 5; i++)
        chain.push_back(make<chain_thing>());
    // Stops one short of the end, so the last object's link stays empty. That row is then a plain
    // leaf with class 0 instead of a node.
    for (INT32 i = 0; i + 1 < 5; i++) {
        c_param* next = chain[static_cast<size_t>(i)]->_params.get_param(0);
        next->attach_obj(chain[static_cast<size_t>(i) + 1]);
        next->flags |= PARAM_OPEN;
    }
    draw(chain[0]);
    // The last link leads nowhere: a leaf at depth 9.
    ASSERT_EQ(param_list.line_count, 10);
    // Line and depth are the same number here, because each header is at an even depth and its
    // link one deeper. The class stays 9 up to depth 2, goes up by one per depth from 3 and stops
    // at 13 from depth 6.
    const INT32 expected[10] = {9, 9, 9, 10, 11, 12, 13, 13, 13, 0};
    for (INT32 l = 0; l < 10; l++)
        EXPECT_EQ(rec(l).pieces[0].color_class, expected[l]) << l;
    using namespace param_glyph;
    EXPECT_EQ(glyph(line(1), 2), Opened) << "a parameter that links an object";
    EXPECT_EQ(glyph(line(9), 9), Leaf_last);
}

TEST_F(ListDisplay, ValueWordClasses)
{
    word_thing* obj = make<word_thing>();
    obj->s[1].set("a b");
    obj->_params.get_param(11)->flags |= PARAM_UNAVAILABLE;
    draw(obj);
    struct row {
        INT32 line;
        const char* word;
        INT32 cls;
        bool blank_with_line;  // the blank before the word is drawn with the line
    };
    const row rows[] = {
        {1, "ON", 8, true},      {2, "OFF", 7, true},   {3, "On", 2, false},     {4, "None", 11, true},
        {5, "owner", 8, true},   {6, "oncE", 8, true},  {7, "oFF", 7, true},     {8, "ONward", 8, true},
        {10, "\"a b\"", 2, false}, {11, "5", 2, false}, {12, "5", 3, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.word);
        const auto& pieces = rec(r.line).pieces;
        ASSERT_GE(pieces.size(), 2u);
        EXPECT_EQ(pieces.back().text, r.word);
        EXPECT_EQ(pieces.back().color_class, r.cls);
        EXPECT_EQ(pieces[pieces.size() - 2].color_class, r.line == 12 ? 1 : 0);
        // The name is followed by two blanks; the blank before a word of
        // class 2 or 3 is not drawn.
        const std::string drawn = line(r.line);
        const std::string name = obj->_params.get_param(r.line - 1)->get_name();
        EXPECT_NE(drawn.find(name + (r.blank_with_line ? "  " : " ") + r.word), std::string::npos) << drawn;
        // Finding the word after a single blank would not settle the number of blanks by itself.
        // This makes it exact: "k_num 5" must not also occur as "k_num  5", while "a_on  ON" must
        // have both.
        EXPECT_EQ(drawn.find(name + "  " + r.word) != std::string::npos, r.blank_with_line) << drawn;
    }
    // An empty text leaves the whole line in the line's class.
    const auto& empty = rec(9).pieces;
    // With nothing between the quotes there is no value word to split off, so the name and both
    // quotes come out in one piece.
    EXPECT_EQ(empty.back().color_class, 0);
    EXPECT_NE(empty.back().text.find("i_str  \"\""), std::string::npos);
}

TEST_F(ListDisplay, CommentClasses)
{
    list_thing* obj = make<list_thing>();
    struct row {
        const char* comment;
        bool flagged;
        INT32 cls;
    };
    // The start of the comment decides in any case of letters: "Offline" and "INVALID data" give
    // 7, other words 5. The flag goes before the words, so a flagged "off" is 6 and not 7.
    const row rows[] = {
        {"Offline", false, 7}, {"INVALID data", false, 7}, {"note", false, 5}, {"off", true, 6}, {"note", true, 6},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.comment);
        c_param* p = obj->p(SPEED);
        p->set_comment(r.comment);
        // The flag is one bit within link_count, so it is set and cleared by mask and the rest of
        // the field keeps its value. Clearing matters because every round uses the same parameter.
        if (r.flagged)
            p->more->link_count |= PARAM_COMMENT_FLAGGED;
        else
            p->more->link_count &= ~PARAM_COMMENT_FLAGGED;
        draw(obj);
        const auto& pieces = rec(1).pieces;
        ASSERT_GE(pieces.size(), 2u);
        EXPECT_EQ(pieces.back().text, r.comment);
        EXPECT_EQ(pieces.back().color_class, r.cls);
        EXPECT_EQ(pieces[pieces.size() - 2].text, " ");
    }
}

// ---------------------------------------------------------------------------
// Shared prefix

TEST_F(ListDisplay, SharedPrefixIsLeftOut)
{
    prefix_thing* obj = make<prefix_thing>();
    draw(obj);
    ASSERT_EQ(param_list.line_count, 5);
    // tex_u is drawn whole.
    EXPECT_EQ(line(1).substr(3), "tex_u 0.");
    // tex_v: the columns, then the pen moves over "tex_" (1.2 times its width).
    const auto& v = rec(2).pieces;
    ASSERT_GE(v.size(), 2u);
    EXPECT_EQ(v[0].text.size(), 3u);
    // In units of the default advance the name starts at 3 columns + 1.2 * 4 letters = 7.8. The
    // recorded text has no blanks for the gap; only the pen position shows it.
    EXPECT_FLOAT_EQ(v[1].x, 3 * TEXT_ADVANCE_DEFAULT + 1.2f * 4 * TEXT_ADVANCE_DEFAULT);
    EXPECT_EQ(v[1].text.substr(0, 1), "v");
    EXPECT_EQ(line(2).substr(3), "v 0.");
    // tex after tex_v: the stored text goes on with "_" where they differ,
    // and "tex" holds no blank or underscore: drawn whole.
    EXPECT_EQ(line(3).substr(3), "tex 0.");
    // tex_w after tex: the stored text has a blank where they differ, "tex"
    // is left out.
    EXPECT_EQ(line(4).substr(3), "_w 0.");
    EXPECT_FLOAT_EQ(rec(4).pieces[1].x, 3 * TEXT_ADVANCE_DEFAULT + 1.2f * 3 * TEXT_ADVANCE_DEFAULT);
    // A new draw starts without a stored line.
    draw(obj);
    // The last line of the draw before was tex_w. Had it been kept, "tex_" would be missing here
    // as well.
    EXPECT_EQ(line(1).substr(3), "tex_u 0.");
}

// ---------------------------------------------------------------------------
// Connections and attached objects

TEST_F(ListDisplay, ConnectionSubLines)
{
    list_thing* obj = make<list_thing>();
    c_trax* t1 = make<c_trax>();
    c_trax* t2 = make<c_trax>();
    // The place of the object's parameter among the arguments sets the direction: in the first
    // pair it is an Out connection, in the second, as in the next call, an In connection. The call
    // returns 0 when the connection was made.
    ASSERT_EQ(c_connex::connect(obj, obj->p(SPEED), t1, nullptr), 0);
    ASSERT_EQ(c_connex::connect(t2, nullptr, obj, obj->p(SPEED)), 0);
    // A closed trax header takes one line. Left open, each would add its own rows and shift the
    // line numbers checked below.
    t1->get_param_header()->flags &= ~PARAM_OPEN;
    t2->get_param_header()->flags &= ~PARAM_OPEN;
    using namespace param_glyph;

    // Hidden until asked for; the parameter is no leaf.
    draw(obj);
    EXPECT_EQ(param_list.line_count, 9);
    // The node glyph tells that there is something to open, although no sub-line is shown yet and
    // the count is still nine.
    EXPECT_EQ(glyph(line(1), 1), Node);
    EXPECT_EQ(glyph(line(1), 2), State);

    obj->p(SPEED)->flags |= PARAM_SHOW_OUTS | PARAM_SHOW_INS;
    draw(obj);
    ASSERT_EQ(param_list.line_count, 11);
    EXPECT_EQ(glyph(line(1), 1), Node_open);
    EXPECT_EQ(glyph(line(1), 2), Opened);
    // The trax of the Out connection, then the one of the In connection.
    EXPECT_EQ(glyph(line(2), 1), Branch);
    // A sub-line is built like any line at depth 2: branch in column 1, header glyph in column 2
    // and state in column 3. The state column tells the two directions apart.
    EXPECT_EQ(glyph(line(2), 2), Header);
    EXPECT_EQ(glyph(line(2), 3), Locked);
    EXPECT_EQ(glyph(line(3), 1), Blank) << "the last sub-line ends the branch";
    EXPECT_EQ(glyph(line(3), 3), State_in);
    EXPECT_EQ(pick(obj, 3), t1->get_param_header());
    EXPECT_EQ(param_focus.pick_obj, t1);
    EXPECT_EQ(pick(obj, 4), t2->get_param_header());
    EXPECT_EQ(pick(obj, 5), obj->p(MOTION));
    EXPECT_EQ(param_focus.pick_obj, obj);

    // Lines of a trax's parameters are drawn in class 8 (7 when inactive;
    // a new trax is inactive).
    EXPECT_EQ(rec(2).pieces[0].color_class, 7);
    t1->_active = 1;
    draw(obj);
    EXPECT_EQ(rec(2).pieces[0].color_class, 8);
    t1->_active = 0;
    draw(obj);
    EXPECT_EQ(rec(2).pieces[0].color_class, 7);

    // Opened, a trax header shows its parameters: three rows and its seven
    // closed groups.
    t1->get_param_header()->flags |= PARAM_OPEN;
    draw(obj);
    // The eleven lines of before and the ten rows of the opened trax.
    EXPECT_EQ(param_list.line_count, 21);
    EXPECT_EQ(glyph(line(2), 2), Header_open);
    EXPECT_EQ(glyph(line(2), 3), Opened);
    EXPECT_NE(line(3).find("Active"), std::string::npos);
    EXPECT_EQ(pick(obj, 5), t1->_params.get_param(1));
    EXPECT_EQ(param_focus.pick_obj, t1);
}

TEST_F(ListDisplay, TraxListStates)
{
    c_trax* t1 = make<c_trax>();
    c_trax* t2 = make<c_trax>();
    using namespace param_glyph;
    // The first line of a trax's list.
    t1->get_param_header()->flags &= ~PARAM_OPEN;
    draw(t1);
    EXPECT_EQ(param_list.line_count, 1);
    // At depth 0 the state glyph is in column 1. A trax has a glyph of its own there.
    EXPECT_EQ(glyph(line(0), 1), Trax);
    t1->get_param_header()->flags |= PARAM_OPEN;

    // A trax parameter driven by another trax: its sub-line is in the trax state.
    c_param* output = t1->_params.get_param(0);
    ASSERT_EQ(c_connex::connect(t1, output, t2, nullptr), 0);
    output->flags |= PARAM_SHOW_OUTS;
    t2->get_param_header()->flags &= ~PARAM_OPEN;
    draw(t1);
    // The header, the ten lines of its rows and groups, and the sub-line.
    ASSERT_EQ(param_list.line_count, 12);
    EXPECT_EQ(glyph(line(2), 3), Trax);

    // Driven by its own trax: the header that opened it is not shown again.
    c_connex::remove(output->more->outs->front());
    ASSERT_EQ(c_connex::connect(t1, output, t1, nullptr), 0);
    draw(t1);
    // The header and its ten lines, without a sub-line. Showing the header below its own parameter
    // would put the list inside itself.
    EXPECT_EQ(param_list.line_count, 11);
    EXPECT_EQ(glyph(line(1), 1), Node_open) << "it still has something opened";
}

TEST_F(ListDisplay, ConnectionFanOutStopsAtTheLastLine)
{
    list_thing* obj = make<list_thing>();
    std::vector<c_trax*> traxs;
    for (INT32 i = 0; i < 30; i++) {
        c_trax* t = make<c_trax>();
        t->get_param_header()->flags &= ~PARAM_OPEN;
        ASSERT_EQ(c_connex::connect(obj, obj->p(SPEED), t, nullptr), 0);
        traxs.push_back(t);
    }
    obj->p(SPEED)->flags |= PARAM_SHOW_OUTS;
    // 13 - 2 = 11 lines, far too few for the thirty connections, so the walk has to stop in the
    // middle of the sub-lines.
    param_list_panel.height = 12 * 13;  // last line 11
    draw(obj);
    EXPECT_EQ(param_list.line_count, 11);
    EXPECT_EQ(sink.line_total(), 11);
    EXPECT_EQ(pick(obj, 11), traxs[8]->get_param_header());
    EXPECT_EQ(pick(obj, 12), nullptr) << "past the panel";
}

TEST_F(ListDisplay, NothingOpensFromDepthTwentyFour)
{
    std::vector<chain_thing*> chain;
    // Fourteen objects would reach depth 26 if each link were followed, so the chain is longer
    // than the limit and the limit is what ends the list.
    for (INT32 i = 0; i < 14; i++)
        chain.push_back(make<chain_thing>());
    for (INT32 i = 0; i + 1 < 14; i++) {
        c_param* next = chain[static_cast<size_t>(i)]->_params.get_param(0);
        next->attach_obj(chain[static_cast<size_t>(i) + 1]);
        next->flags |= PARAM_EXPAND_ALL;
    }
    draw(chain[0]);
    // Headers at depths 0, 2, ..., 24 and their links between: 25 lines.
    ASSERT_EQ(param_list.line_count, 25);
    // Headers stand at twice their place in the chain, so depth 24 is chain[12]. The object after
    // it is never reached.
    EXPECT_EQ(pick(chain[0], 25), chain[12]->get_param_header());
    EXPECT_EQ(param_focus.pick_obj, chain[12]);
    EXPECT_EQ(pick(chain[0], 26), nullptr);
    EXPECT_EQ(glyph(line(24), 24), param_glyph::Leaf) << "nothing is a node at depth 24";
    EXPECT_EQ(glyph(line(23), 24), param_glyph::Opened);
}

TEST_F(ListDisplay, OwnerTextsAndWidget)
{
    widget_thing* w = make<widget_thing>();
    w->_name_symbo.set("sym");
    // The first 31 characters of a description are skipped and the text after them is drawn. The
    // filler is exactly that long, so "DESC" is what must appear.
    w->description.set((std::string(31, '#') + "DESC").c_str());
    param_list_panel.scale_name[0] = 2;
    param_list_panel.scale_name[1] = 2;
    // The draw uses stored inverse factors to undo each scale, so they must be computed again
    // after every change of a scale.
    param_list_scales_update();
    EXPECT_FLOAT_EQ(param_list_panel.scale_name_inv[0], 0.5f);
    draw(w);
    // Looks for a piece whose whole text matches, not for a part of one. The checks for " " at the
    // end of this test depend on that, since blanks occur inside many pieces.
    auto find_piece = [](const text_line_record& r, const std::string& text) -> const text_piece* {
        for (const text_piece& piece : r.pieces)
            if (piece.text == text)
                return &piece;
        return nullptr;
    };
    const text_piece* owner = find_piece(rec(0), " (sym)  DESC");
    ASSERT_NE(owner, nullptr) << line(0);
    EXPECT_EQ(owner->color_class, 9);
    // Every scale is undone by its inverse. Multiplied along the line, the factors give 1 on both
    // axes, so the next line starts at the normal size.
    EXPECT_EQ(rec(0).marks, std::vector<std::string>({"scale 2 2", "scale 0.5 0.5", "scale 2 2", "scale 2 1",
                                                      "scale 0.5 1", "scale 0.5 0.5"}));
    EXPECT_EQ(w->previews, 1);

    // A parameter that links the object shows the same texts and widget.
    list_thing* holder = make<list_thing>();
    holder->p(CHILD)->attach_obj(w);
    param_list_panel.scale_name[0] = param_list_panel.scale_name[1] = 1;
    param_list_scales_update();
    draw(holder);
    owner = find_piece(rec(8), " (sym)  DESC");
    ASSERT_NE(owner, nullptr) << line(8);
    EXPECT_EQ(owner->color_class, 9) << "a linking parameter is a node";
    // With the name scale at 1 its four marks are gone, and just the pair for the owner text is
    // left.
    EXPECT_EQ(rec(8).marks, std::vector<std::string>({"scale 2 1", "scale 0.5 1"}));
    EXPECT_EQ(w->previews, 2);

    // Without symbolic name: one blank; a short description has no tail.
    w->_name_symbo.clear();
    draw(w);
    EXPECT_NE(find_piece(rec(0), " DESC"), nullptr) << line(0);
    w->description.set("short");
    draw(w);
    EXPECT_NE(find_piece(rec(0), " "), nullptr) << line(0);
    // Neither: no owner text.
    w->description.clear();
    draw(w);
    EXPECT_EQ(find_piece(rec(0), " "), nullptr) << line(0);
}

TEST_F(ListDisplay, OtherObjectOwnerLine)
{
    // The hook below is a plain function pointer, so its lambda cannot capture anything. A static
    // variable is how it reaches the object to return.
    static c_obj_ui* other = nullptr;
    list_thing* obj = make<list_thing>();
    other = make<list_thing>();
    other->_name.set("key_of_other");
    c_trax* trax = make<c_trax>();
    ASSERT_EQ(c_connex::connect(obj, obj->p(SPEED), trax, nullptr), 0);
    // TearDown() does not reset this hook, so the test keeps the old function and puts it back
    // itself.
    c_obj_ui* (*saved)(const c_connex*) = param_connex_get_obj;
    param_connex_get_obj = [](const c_connex*) -> c_obj_ui* { return other; };
    param_list_panel.scale_owner[0] = 3;
    param_list_scales_update();
    draw(obj);
    const auto& pieces = rec(1).pieces;
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.back().text, " list_thing key_of_other");
    EXPECT_EQ(pieces.back().color_class, 9);
    EXPECT_EQ(rec(1).marks, std::vector<std::string>({"scale 3 1", "scale 0.333333 1"}));
    // The owner itself is not named again.
    other = obj;
    draw(obj);
    // The hook now returns the object whose list is drawn. No owner text is added, and the line
    // ends with its value again.
    EXPECT_EQ(rec(1).pieces.back().text, "0.5");
    param_connex_get_obj = saved;
    other = nullptr;
}

TEST_F(ListDisplay, RefusalsTouchNoState)
{
    param_list_gl_push = [] { gl_pushes++; };
    param_list_gl_pop = [] { gl_pops++; };
    bare_list* bare = make<bare_list>();
    {
        // The probe lives for one block, so each message is looked for among the output of its own
        // call.
        print_probe probe;
        EXPECT_EQ(param_list_draw(nullptr), -1);
        EXPECT_TRUE(probe.has("param_list_draw() null obj"));
    }
    {
        print_probe probe;
        EXPECT_EQ(param_list_draw(bare), -1);
        EXPECT_TRUE(probe.has("param_list_draw() null param_header, deleted obj_ui ?"));
    }
    // The refusal has to come before the first push. The accepted draw below then shows that the
    // hooks do work, with one push matched by one pop.
    EXPECT_EQ(gl_pushes, 0);
    EXPECT_EQ(gl_pops, 0);
    list_thing* obj = make<list_thing>();
    draw(obj);
    EXPECT_EQ(gl_pushes, 1);
    EXPECT_EQ(gl_pops, 1);
}

TEST_F(ListDisplay, DrawTextPutsTheStatusHeaderFirst)
{
    param_list_status_header = [] { text_print("status"); };
    list_thing* obj = make<list_thing>();
    param_list_panel.scale_name[0] = 4;
    // Called directly and not through draw(), because this function begins and ends the text
    // itself. It also renews the inverse scales, which is why 4 becomes 0.25 without a call to
    // param_list_scales_update().
    param_list_draw_text(obj);
    EXPECT_FLOAT_EQ(param_list_panel.scale_name_inv[0], 0.25f);
    EXPECT_EQ(sink.begin_count, 1);
    EXPECT_EQ(sink.end_count, 1);
    ASSERT_EQ(sink.line_total(), 10);
    EXPECT_EQ(line(0), "status");
    EXPECT_NE(line(1).find("List test"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Sliders

TEST_F(ListDisplay, SlidersInFrontOfValues)
{
    list_thing* obj = make<list_thing>();
    obj->p(MORE)->flags |= PARAM_OPEN;
    param_list_panel.sliders = true;
    print_probe probe;
    draw(obj);
    EXPECT_EQ(rec(1).marks, std::vector<std::string>({"slider 0.05 0 1 1"})) << "float: range 0";
    EXPECT_EQ(rec(3).marks, std::vector<std::string>({"slider 0.01 100 1 1"}));
    EXPECT_EQ(rec(4).marks, std::vector<std::string>({"check 1"}));
    EXPECT_TRUE(rec(5).marks.empty());
    EXPECT_TRUE(probe.has("c_param::sprint() param title(String) have no slider"));
    EXPECT_EQ(rec(7).marks, std::vector<std::string>({"slider 0 100 0 1"})) << "unsigned: 0 is no bound";
    EXPECT_TRUE(rec(0).marks.empty()) << "no value, no slider";
}

TEST_F(ListDisplay, SliderEdgesAndResults)
{
    struct row {
        UINT32 type;
        FLOAT32 min, max;
        double value;
        bool locked;
        std::string mark;  // "" for none
        bool result;
    };
    const double nan = std::nan("");
    // The limits at the edge of a type count as no bound, so their digits are 0. Integer ranges
    // above 2147483647 are cut to it: 2147483520 + 2147483648 does not fit an INT32. The Fp32 row
    // has a range too large for a FLOAT32 and must still give position 0.5. A locked parameter or
    // a NaN value has no mark.
    const row rows[] = {
        {param_type::Int32, -2147483648.0f, 2147483520.0f, 0, false, "slider 0.5 2147483647 0 0", false},
        {param_type::Int32, 0, 10, 5, true, "", false},
        {param_type::UInt32, 1, 4294967296.0f, 1, false, "slider 0 2147483647 1 0", false},
        {param_type::Fp32, -3.4028235e38f, 3.4028235e38f, 0, false, "slider 0.5 0 0 0", false},
        {param_type::Double, 0, 4, nan, false, "", false},
        {param_type::Bool, 0, 1, 0, false, "check 0", true},
        {param_type::Bool, 0, 1, 1, true, "", true},
        {param_type::Symbolic, 0, 1, 0, true, "", true},
    };
    param_list_panel.sliders = true;
    const char* const names[] = {"zero", "one"};
    for (const row& r : rows) {
        SCOPED_TRACE(r.mark + param_type_name(r.type));
        c_param_data data;
        data.type = r.type;
        data.name.set("x");
        data.set_numbers(0, 0, r.min, r.max);
        data.options = r.type == param_type::Symbolic ? names : nullptr;
        union {
            INT32 i;
            UINT32 u;
            FLOAT32 f;
            double d;
            bool b;
        } storage;
        // Clears the whole union before one member is written, so a type that the switch leaves to
        // its default case reads as 0, which is "zero" for the symbolic row.
        storage.d = 0;
        c_param p;
        p.data = &data;
        p.value = &storage;
        // The value is stored through the member that matches the kind of the type, since the
        // parameter reads the same bytes back as that type.
        switch (param_type_kind(r.type)) {
        case param_kind::Int32: storage.i = static_cast<INT32>(r.value); break;
        case param_kind::UInt32: storage.u = static_cast<UINT32>(r.value); break;
        case param_kind::Fp32: storage.f = static_cast<FLOAT32>(r.value); break;
        case param_kind::Double: storage.d = r.value; break;
        case param_kind::Bool: storage.b = r.value != 0; break;
        default: break;
        }
        p.set_lock(r.locked);
        // The slider marks go to the sink, so the call needs an open text block even though the
        // text itself goes to the buffer.
        text_begin();
        char buffer[64];
        EXPECT_EQ(c_param::sprint(&p, buffer, sizeof buffer), r.result);
        text_end();
        EXPECT_EQ(rec(0).marks, r.mark.empty() ? std::vector<std::string>() : std::vector<std::string>({r.mark}));
        EXPECT_EQ(std::string(buffer).substr(0, 3), "x  ");
        // data and storage are locals that p merely points to. The pointers are cleared before p
        // is destroyed, so its destructor finds nothing there to work on.
        p.data = nullptr;
        p.value = nullptr;
    }
    // Without sliders: true for booleans and symbolic values only.
    param_list_panel.sliders = false;
    list_thing* obj = make<list_thing>();
    char buffer[64];
    EXPECT_TRUE(c_param::sprint(obj->p(ON), buffer, sizeof buffer));
    EXPECT_FALSE(c_param::sprint(obj->p(COUNT), buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "count  1");
    // The result is the length without the terminating zero: five letters, two blanks and "0.5"
    // make 10.
    EXPECT_EQ(param_sprint_text(obj->p(SPEED), buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "speed  0.5");
}
