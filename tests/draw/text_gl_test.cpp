// The GL sink of the text service, drawn for real in a Mesa context under
// Xvfb: a parameter list drawn through it is read back and compared, line by
// line, with what the recording sink reports; the list's polygon-mode level;
// and a missing font.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "draw/text.h"
#include "draw/text_gl.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/param_list.h"

// Last: X defines short macro names that the object model uses.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// The context, viewport, orthographic view and read-back buffer share this size, so one list unit
// is one pixel. The first list test also needs its lines to end above the bottom edge.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
// Where the list's lines start: room for the slider left of them.
constexpr int LEFT = 40;

// Row order is a contract with param_bind, which binds by index, and the row count is repeated in
// the constructor. The default matters too: 7 in the range 0 to 100 is the 0.07 in the slider mark
// expected below, where the member's own 42 would give 0.42.
const c_param_def gl_defs[] = {
    {param_type::Int32, "count", 0, 7, 0, 100},
    {param_type::Bool, "on", 0, 1, 0, 1},
    {param_type::String, "title", 0, 0, 0, 0},
    {param_type::Bool, "off", 0, 0, 0, 1},
};

// A list subject that yields a slider, a check box in both states and a string line without a
// widget. Its preview hook lets a test run code in the middle of a list draw.
class gl_thing : public c_obj_ui {
public:
    gl_thing() : c_obj_ui(get_factory()) { param_init_with(gl_defs, 4); }
    static c_factory_base* get_factory()
    {
        // Being a function-local static, the factory is built on the first call, which may come
        // from the constructor's own initialiser, and the same one is returned from then on.
        static c_factory<gl_thing> factory("gl_list_thing", c_obj_ui::get_factory(), "GL list", "gltx", nullptr);
        return &factory;
    }
    // The bound pointers lead into this object, so they hold only while it lives. Indices must
    // follow the rows of gl_defs.
    void param_bind() override
    {
        _params.get_param(0)->value = &count;
        _params.get_param(1)->value = &on;
        _params.get_param(2)->value = &title;
        _params.get_param(3)->value = &off;
    }
    // Without a probe the object reports no preview, so the tests that compare pixels draw the
    // plain list.
    bool has_preview() override { return preview_probe != nullptr; }
    void draw_preview() override
    {
        if (preview_probe)
            preview_probe();
    }

    INT32 count = 42;
    bool on = true;
    o_str title;
    bool off = false;
    // A plain function pointer carries no state, so a probe has to leave its result in a
    // namespace-level variable.
    void (*preview_probe)() = nullptr;
};

struct rgb {
    int r, g, b;
    // Ordering by red, then green, then blue is what lets std::set hold colours: {0, 255, 255}
    // sorts before {1, 0, 0}.
    bool operator<(const rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
    bool operator==(const rgb& o) const = default;
};

rgb to_rgb(const text_rgba& c)
{
    // Rounds to the nearest step instead of cutting off: 0.5 * 255 is 127.5 and becomes 128, not
    // 127. Components are expected in 0 to 1.
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255))};
}

bool near(const rgb& a, const rgb& b)
{
    // One step of slack per channel absorbs a different rounding in the frame buffer: 127 matches
    // 128, 126 does not.
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

bool has_visible_char(const std::string& s)
{
    // Codes from 128 up fail on either kind of char: as signed they are negative and fail the
    // first test, as unsigned they fail the second. A piece of blanks or such codes therefore
    // demands no pixels.
    for (char c : s)
        if (c > ' ' && c < 127)
            return true;
    return false;
}

// The list, panel and focus records, the sink, the hooks and the wireframe pointer are globals
// that outlive a test, so this fixture resets them on the way in, on the way out, or both.
class TextGl : public object_model_test {
protected:
    // One connection held for the whole run: the X server resets when its
    // last client leaves, and a display opened during the reset fails.
    static void SetUpTestSuite()
    {
        // The static initialiser runs once per process, and the connection is deliberately not
        // closed.
        static Display* keep = XOpenDisplay(nullptr);
        (void)keep;
    }

    // A member, so it exists before SetUp and is destroyed after TearDown, which still needs the
    // context to stop the GL text.
    gl_test_context ctx{WIDTH, HEIGHT};
    text_sink* saved_sink = nullptr;
    // RGBA bytes, bottom row first, filled by read_back. The pixel helpers below need that call to
    // have been made after the drawing.
    std::vector<unsigned char> pixels;

    void SetUp() override
    {
        object_model_test::SetUp();
        param_focus = param_focus_rec();
        param_list = param_list_rec();
        param_list_panel = param_list_panel_rec();
        text_colors_reset();
        text_focus_update(0.0);
        // Taken before the test body runs, because text_gl_start installs the GL sink.
        saved_sink = text_get_sink();
    }
    void TearDown() override
    {
        // A test skipped for want of a context still comes through here, and then there is no GL
        // to call.
        if (ctx.ok())
            text_gl_stop();
        // The polygon mode test aims this pointer at a loop variable. Left alone, it would dangle
        // into the next test.
        text_gl_wireframe = &GOL::line_force;
        GOL::line_force = false;
        text_set_sink(saved_sink);
        text_set_advance_table(nullptr);
        // With the hooks cleared, a later list draw does not run GL calls after this context is
        // gone.
        param_list_gl_push = nullptr;
        param_list_gl_pop = nullptr;
        param_focus = param_focus_rec();
        param_list = param_list_rec();
        param_list_panel = param_list_panel_rec();
        object_model_test::TearDown();
    }

    // A clear window, an orthographic view over it, the origin at the
    // list's top left.
    void frame_begin()
    {
        qgl::glViewport(0, 0, WIDTH, HEIGHT);
        // Black is the background that lit() relies on: a pixel counts as drawn when any colour
        // channel is not zero.
        qgl::glClearColor(0, 0, 0, 0);
        qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qgl::glDisable(GL_DEPTH_TEST);
        GOL::set_ortho_2d(WIDTH, HEIGHT);
        // GL's y runs upwards, so the top edge is at y = HEIGHT and the lines go down from there.
        qgl::glTranslatef(LEFT, HEIGHT, 0);
    }
    void read_back()
    {
        qgl::glFinish();
        pixels.assign(static_cast<size_t>(WIDTH) * HEIGHT * 4, 0);
        // Rows must follow one another without padding, 320 * 4 = 1280 bytes each, since at()
        // computes its index that way.
        qgl::glPixelStorei(GL_PACK_ALIGNMENT, 1);
        qgl::glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Pixel at column x, row t counted from the top.
    rgb at(int x, int t) const
    {
        // glReadPixels delivers the bottom row first, hence the flip: the top left pixel, x = 0
        // and t = 0, is in row 199 and starts at byte 254720. Both x and t must lie inside the
        // window.
        const size_t i = (static_cast<size_t>(HEIGHT - 1 - t) * WIDTH + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    bool lit(int x, int t) const
    {
        const rgb c = at(x, t);
        return c.r || c.g || c.b;
    }
    // Lit pixels of the rows [t0, t1) in the columns [x0, x1).
    int lit_count(int t0, int t1, int x0, int x1) const
    {
        int n = 0;
        // Rows are clipped at the window's bottom, columns are not, so callers keep x0 and x1
        // within 0 to WIDTH. An empty range gives 0.
        for (int t = t0; t < t1 && t < HEIGHT; t++)
            for (int x = x0; x < x1; x++)
                n += lit(x, t) ? 1 : 0;
        return n;
    }
    // The list drawn once through the recording sink, then through the GL
    // sink, and read back.
    void draw_both(gl_thing* obj, text_record_sink& record)
    {
        // The recording pass supplies the expected text, colours and pen positions for the pixels
        // of the second pass. The GL sink stays installed afterwards.
        text_set_sink(&record);
        param_list_draw_text(obj);
        text_set_sink(text_gl_sink());
        frame_begin();
        param_list_draw_text(obj);
        read_back();
    }
};

}  // namespace

TEST_F(TextGl, ListLinesAreDrawnOnTheirRowsInTheirColours)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_gl_start());
    ASSERT_TRUE(text_gl_has_font());
    const int h = static_cast<int>(text_gl_line_height());
    ASSERT_GT(h, 4);
    EXPECT_GT(text_advance('m'), 0.0f);
    EXPECT_EQ(text_advance(param_glyph::Leaf), text_advance('m')) << "tree glyphs take a character cell";

    gl_thing* obj = c_obj_ui::obj_new<gl_thing>(c_root::root);
    obj->title.set("hello");
    text_record_sink record;
    draw_both(obj, record);
    const int lines = record.line_total();
    ASSERT_GE(lines, 5) << "status line, header and four parameters";
    ASSERT_LT(lines * h, HEIGHT);

    int drawn_lines = 0;
    for (int k = 0; k < static_cast<int>(record.lines.size()); k++) {
        const text_line_record& line = record.lines[static_cast<size_t>(k)];
        // Two sets, because blank pieces have a colour but no pixels. A pixel may match anything
        // in expected, yet the colours found must equal needed, so a blank that leaves a mark in a
        // colour of its own fails as well.
        std::set<rgb> expected;
        std::set<rgb> needed;
        for (const text_piece& piece : line.pieces) {
            const rgb c = to_rgb(text_colors[piece.color_class]);
            expected.insert(c);
            if (has_visible_char(piece.text))
                needed.insert(c);
        }
        std::set<rgb> found;
        int bad = 0;
        for (int t = k * h; t < (k + 1) * h; t++)
            for (int x = 0; x < WIDTH; x++) {
                if (!lit(x, t))
                    continue;
                const rgb c = at(x, t);
                bool known = false;
                // The loop goes on after a match, so if two colours of a line were one step apart,
                // a pixel could count for both.
                for (const rgb& e : expected)
                    if (near(c, e)) {
                        found.insert(e);
                        known = true;
                    }
                bad += known ? 0 : 1;
            }
        EXPECT_EQ(bad, 0) << "line " << k << " \"" << line.text() << "\": pixels of another colour";
        EXPECT_EQ(found, needed) << "line " << k << " \"" << line.text() << "\"";
        if (!found.empty())
            drawn_lines++;
        // Nothing left of the line start (no sliders here).
        EXPECT_EQ(lit_count(k * h, (k + 1) * h, 0, LEFT), 0) << "line " << k;
    }
    // The status line is empty, every other line shows text.
    EXPECT_EQ(drawn_lines, lines - 1);
    EXPECT_EQ(lit_count(0, h, 0, WIDTH), 0) << "the empty status line";
    // Below the last line the window stays clear.
    EXPECT_EQ(lit_count(static_cast<int>(record.lines.size()) * h, HEIGHT, 0, WIDTH), 0);
    // Text goes no further right than its pieces' advances from where the
    // pen stood, and blanks move the pen too: the last character that is
    // not a blank lies in its own cell.
    for (int k = 0; k < lines; k++) {
        const text_line_record& line = record.lines[static_cast<size_t>(k)];
        // Here right is the furthest pen position of all pieces, blanks included, while end and
        // cell describe the last character that is not a blank.
        int right = LEFT;
        int end = LEFT;
        int cell = 0;
        for (const text_piece& piece : line.pieces) {
            const int x = LEFT + static_cast<int>(piece.x);
            right = std::max(right, x + static_cast<int>(std::ceil(text_width(piece.text.c_str(), -1))));
            // For "ab  " the index is 1, so two characters are measured. With 6 pixel cells, end
            // is x + 12 and the cell checked below spans x + 6 to x + 11. A piece of blanks leaves
            // the values of the piece before it.
            const size_t last = piece.text.find_last_not_of(' ');
            if (last != std::string::npos && has_visible_char(piece.text)) {
                end = x + static_cast<int>(text_width(piece.text.c_str(), static_cast<INT32>(last + 1)));
                cell = static_cast<int>(text_advance(static_cast<UINT8>(piece.text[last])));
            }
        }
        EXPECT_EQ(lit_count(k * h, (k + 1) * h, right + 1, WIDTH), 0) << "line " << k << " \"" << line.text() << "\"";
        // A line with no visible character, such as the empty status line, keeps cell at 0 and has
        // no last cell to check.
        if (cell > 0) {
            // Serves the failure message alone; the check itself counts pixels in the last cell.
            int rightmost = -1;
            for (int t = k * h; t < (k + 1) * h; t++)
                for (int x = 0; x < WIDTH; x++)
                    if (lit(x, t))
                        rightmost = std::max(rightmost, x);
            EXPECT_GT(lit_count(k * h, (k + 1) * h, end - cell, end), 0)
                << "line " << k << " \"" << line.text() << "\" ends at " << end << ", lit up to " << rightmost << " " << [&] {
                       std::string d;
                       for (const text_piece& piece : line.pieces)
                           d += "[" + std::to_string(piece.x) + " " + piece.text + "]";
                       for (const std::string& m : line.marks)
                           d += "{" + m + "}";
                       return d;
                   }();
        }
    }
    // The value words differ from their lines: "ON" in class 8, "OFF" in
    // class 7, the number in class 2.
    std::set<INT32> classes;
    for (const text_line_record& line : record.lines)
        for (const text_piece& piece : line.pieces)
            classes.insert(piece.color_class);
    EXPECT_TRUE(classes.count(7) && classes.count(8) && classes.count(2) && classes.count(0));
}

TEST_F(TextGl, SlidersAndCheckBoxesLeftOfTheirLines)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_gl_start());
    const int h = static_cast<int>(text_gl_line_height());
    // Must be set before the draw, as SetUp resets the panel record.
    param_list_panel.sliders = true;
    gl_thing* obj = c_obj_ui::obj_new<gl_thing>(c_root::root);
    text_record_sink record;
    draw_both(obj, record);

    struct widget_case {
        std::string mark;
        int x0, x1;  // columns where it must show
    };
    // The marks are compared as whole strings, so a change of the count row's default or range in
    // gl_defs changes the first one. The columns are half-open: a check box must show within 30 to
    // 37.
    const widget_case cases[] = {
        {"slider 0.07 100 1 1", LEFT - 33, LEFT - 1},
        {"check 1", LEFT - 10, LEFT - 2},
        {"check 0", LEFT - 10, LEFT - 2},
    };
    int lines_with_widget = 0;
    for (int k = 0; k < static_cast<int>(record.lines.size()); k++) {
        const text_line_record& line = record.lines[static_cast<size_t>(k)];
        // Text starts at LEFT, so anything lit in these columns belongs to a widget.
        const int left = lit_count(k * h, (k + 1) * h, 0, LEFT);
        if (line.marks.empty()) {
            EXPECT_EQ(left, 0) << "line " << k << " has no widget";
            continue;
        }
        lines_with_widget++;
        ASSERT_EQ(line.marks.size(), 1u);
        const widget_case* found = nullptr;
        for (const widget_case& c : cases)
            if (line.marks[0] == c.mark)
                found = &c;
        ASSERT_NE(found, nullptr) << line.marks[0];
        EXPECT_GT(lit_count(k * h, (k + 1) * h, found->x0, found->x1), 0) << line.marks[0];
        // The widget must not spill to the left of its own columns: for a check box, 0 to 29 stay
        // dark.
        EXPECT_EQ(lit_count(k * h, (k + 1) * h, 0, found->x0), 0) << line.marks[0];
        // The widget is in the line's colour.
        const rgb c = to_rgb(text_colors[line.pieces.empty() ? 0 : line.pieces[0].color_class]);
        for (int t = k * h; t < (k + 1) * h; t++)
            for (int x = found->x0; x < found->x1; x++)
                if (lit(x, t)) {
                    EXPECT_TRUE(near(at(x, t), c)) << line.marks[0] << " at " << x << "," << t;
                }
    }
    // The number and the two booleans have widgets; the string, the header and the status line
    // have none.
    EXPECT_EQ(lines_with_widget, 3);
    // A true check box has its mark inside the frame, a false one not.
    int inside_on = -1, inside_off = -1;
    for (int k = 0; k < static_cast<int>(record.lines.size()); k++) {
        const text_line_record& line = record.lines[static_cast<size_t>(k)];
        if (line.marks.empty() || line.marks[0].rfind("check", 0) != 0)
            continue;
        // Samples two rows at mid-height, in columns that stay clear of the frame. With h = 13 and
        // k = 4 these are the rows 57 and 58, columns 33 to 35.
        const int t_mid = k * h + h / 2;
        const int n = lit_count(t_mid - 1, t_mid + 1, LEFT - 7, LEFT - 4);
        (line.marks[0] == "check 1" ? inside_on : inside_off) = n;
    }
    EXPECT_GT(inside_on, 0);
    EXPECT_EQ(inside_off, 0);
}

namespace {
// GL reports the polygon mode as a pair, front first and back second.
GLint polygon_mode_inside[2] = {0, 0};
void probe_polygon_mode()
{
    qgl::glGetIntegerv(GL_POLYGON_MODE, polygon_mode_inside);
}
}  // namespace

TEST_F(TextGl, ListLevelSetsAndRestoresTheFrontPolygonMode)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_gl_start());
    EXPECT_EQ(param_list_gl_push, &text_gl_list_push);
    EXPECT_EQ(param_list_gl_pop, &text_gl_list_pop);
    gl_thing* obj = c_obj_ui::obj_new<gl_thing>(c_root::root);
    obj->preview_probe = &probe_polygon_mode;

    struct mode_case {
        bool wireframe;
        GLenum before;
        GLenum inside;
        bool changes;
    };
    // The last two cases start in the wanted mode, and there the list must not call glPolygonMode
    // at all.
    const mode_case cases[] = {
        {false, GL_LINE, GL_FILL, true},
        {true, GL_FILL, GL_LINE, true},
        {false, GL_FILL, GL_FILL, false},
        {true, GL_LINE, GL_LINE, false},
    };
    for (const mode_case& c : cases) {
        bool wire = c.wireframe;
        text_gl_wireframe = &wire;
        // This call goes straight to GL, so the cached modes are written by hand to agree with it.
        // Otherwise the list level could judge from a stale mode whether a change is needed.
        qgl::glPolygonMode(GL_FRONT_AND_BACK, c.before);
        GOL::state_cache.polygon_mode_front = c.before;
        GOL::state_cache.polygon_mode_back = c.before;
        // Zero is no polygon mode, so a preview that did not run shows up as a mismatch.
        polygon_mode_inside[0] = polygon_mode_inside[1] = 0;
        const INT32 level = GOL::c_attrib_stack::get_level_index();
        frame_begin();
        // Counting covers the list draw alone; the glPolygonMode call that prepares the case must
        // not enter the count.
        qgl::reset_counts();
        qgl::set_counting(true);
        param_list_draw_text(obj);
        qgl::set_counting(false);
        EXPECT_EQ(static_cast<GLenum>(polygon_mode_inside[0]), c.inside) << "front, wireframe " << c.wireframe;
        EXPECT_EQ(static_cast<GLenum>(polygon_mode_inside[1]), c.before) << "back untouched";
        GLint after[2] = {0, 0};
        qgl::glGetIntegerv(GL_POLYGON_MODE, after);
        EXPECT_EQ(static_cast<GLenum>(after[0]), c.before);
        EXPECT_EQ(static_cast<GLenum>(after[1]), c.before);
        EXPECT_EQ(GOL::state_cache.polygon_mode_front, c.before);
        EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), level) << "one level, popped";
        EXPECT_EQ(qgl::call_count(qgl::entry::glPolygonMode) > 0, c.changes);
        EXPECT_GT(qgl::call_count(qgl::entry::glCallLists), 0u);
    }
}

TEST_F(TextGl, ListLevelFollowsTheGlPreferencesWireframeSwitch)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_gl_start());
    gl_thing* obj = c_obj_ui::obj_new<gl_thing>(c_root::root);
    obj->preview_probe = &probe_polygon_mode;
    // The switch the list reads is the GL preferences' own, untouched here.
    const struct {
        bool line_force;
        GLenum inside;
    } cases[] = {{true, GL_LINE}, {false, GL_FILL}};
    for (const auto& c : cases) {
        GOL::line_force = c.line_force;
        // Points differ from both lines and fill, so either case has to change the mode and put it
        // back.
        qgl::glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        GOL::state_cache.polygon_mode_front = GL_POINT;
        GOL::state_cache.polygon_mode_back = GL_POINT;
        polygon_mode_inside[0] = polygon_mode_inside[1] = 0;
        frame_begin();
        param_list_draw_text(obj);
        EXPECT_EQ(static_cast<GLenum>(polygon_mode_inside[0]), c.inside) << "line_force " << c.line_force;
        GLint after[2] = {0, 0};
        qgl::glGetIntegerv(GL_POLYGON_MODE, after);
        EXPECT_EQ(static_cast<GLenum>(after[0]), static_cast<GLenum>(GL_POINT)) << "put back";
    }
}

TEST_F(TextGl, TextMatrixIsRestored)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_gl_start());
    gl_thing* obj = c_obj_ui::obj_new<gl_thing>(c_root::root);
    text_set_sink(text_gl_sink());
    // Also makes sure no earlier error is pending, so the check at the end speaks for the list
    // draw.
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the font's lists";
    frame_begin();
    GLfloat before[16], after[16], shadow[16];
    qgl::glGetFloatv(GL_MODELVIEW_MATRIX, before);
    // GOL keeps its own copy of the modelview matrix beside GL's. Both must come back, or later
    // code working from the copy would place things wrongly.
    std::copy(GOL::matrix_modelview, GOL::matrix_modelview + 16, shadow);
    const INT32 depth = GOL::matrix_stack_depth();
    param_list_draw_text(obj);
    qgl::glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; i++) {
        EXPECT_FLOAT_EQ(after[i], before[i]) << i;
        EXPECT_FLOAT_EQ(GOL::matrix_modelview[i], shadow[i]) << "shadow " << i;
    }
    EXPECT_EQ(GOL::matrix_stack_depth(), depth);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextGl, MissingFontIsReportedAndNothingIsDrawn)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    print_probe probe;
    // A failed start still installs the GL sink, and advances fall back to the default, so the
    // layout can run without a font.
    EXPECT_FALSE(text_gl_start("-bogus-nofont-medium-r-normal--13-*-*-*-*-*-*-*"));
    EXPECT_TRUE(probe.has("text_gl_start() no font \"-bogus-nofont-medium-r-normal--13-*-*-*-*-*-*-*\""));
    EXPECT_FALSE(text_gl_has_font());
    EXPECT_EQ(text_get_sink(), text_gl_sink());
    EXPECT_EQ(text_advance('m'), TEXT_ADVANCE_DEFAULT);

    // Sliders are on so that the absence of glBegin covers the widgets as well as the text.
    param_list_panel.sliders = true;
    gl_thing* obj = c_obj_ui::obj_new<gl_thing>(c_root::root);
    frame_begin();
    qgl::reset_counts();
    qgl::set_counting(true);
    param_list_draw_text(obj);
    qgl::set_counting(false);
    read_back();
    EXPECT_GT(param_list.line_count, 3) << "the layout goes on";
    EXPECT_EQ(qgl::call_count(qgl::entry::glCallLists), 0u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glBegin), 0u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glColor4f), 0u);
    EXPECT_EQ(lit_count(0, HEIGHT, 0, WIDTH), 0);

    // A good font afterwards draws again.
    ASSERT_TRUE(text_gl_start());
    frame_begin();
    param_list_draw_text(obj);
    read_back();
    EXPECT_GT(lit_count(0, HEIGHT, 0, WIDTH), 0);
}

TEST_F(TextGl, EveryCharacterMovesThePenByItsAdvance)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_gl_start());
    text_set_sink(text_gl_sink());
    frame_begin();
    // Blanks, codes the font lacks and the tree glyphs included: the raster
    // position must stand where the advance table puts the pen.
    int wrong = 0;
    // Code 0 is left out because it ends the string.
    for (int c = 1; c < 256; c++) {
        // The 'x' is there to catch a length that is ignored: printing it too would move the
        // raster position past the expected place.
        const char s[3] = {static_cast<char>(c), 'x', 0};
        // A new text frame per code puts the pen back at the line start, so advances do not add up
        // from one code to the next.
        text_begin();
        text_print_n(s, 1);
        GLfloat pos[4] = {0, 0, 0, 0};
        GLint valid = 0;
        qgl::glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
        qgl::glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
        text_end();
        // A newline is printed but not compared, as it breaks the line instead of taking a cell.
        if (c == '\n')
            continue;
        const FLOAT32 expected = LEFT + text_advance(static_cast<UINT8>(c));
        // The comparison is exact, with no rounding slack. Validity is checked too, because GL
        // draws no bitmap at an invalid raster position.
        if (!valid || pos[0] != expected) {
            ADD_FAILURE() << "code " << c << ": raster at " << pos[0] << ", pen at " << expected;
            // Gives up at the sixth wrong code, so a general shift does not flood the log.
            if (++wrong > 5)
                break;
        }
    }
}
