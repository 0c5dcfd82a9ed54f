// The printer on the stroke fonts: colour selection, tabs and line breaks,
// number printing, measures (recorded, without a context), then the slider
// marks read back through feedback and printed text read back as pixels
// in a Mesa context under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "draw/font_stroke.h"
#include "draw/text.h"
#include "draw/text_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"

#include "draw/feedback_capture.h"
#include "gol/core/gl_capture.h"
#include "gol/core/gl_test_context.h"

namespace {

class TextStroke : public ::testing::Test {
protected:
    text_sink* saved = nullptr;
    text_record_sink record;
    void SetUp() override
    {
        saved = text_get_sink();
        text_colors_reset();
        text_focus_update(0.0);
        text_stroke_set_cell(1.0f, 1.0f);  // pixels = text units
        text_set_sink(&record);
    }
    void TearDown() override
    {
        text_stroke_stop();
        text_set_sink(saved);
    }
};

}  // namespace

TEST_F(TextStroke, MenuColourRaisesRedAndRepeatsAreNotSent)
{
    text_begin();
    text_set_color(5, false, true);
    const text_rgba c = text_color_current();
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.g, 0.0f, 1e-6);
    EXPECT_NEAR(c.b, -0.3f, 1e-6);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    text_set_color(5, false, true);
    EXPECT_EQ(record.color_count, 1);
    text_end();
}

// Each print block starts as a text block does: a colour chosen again
// after it picks up a colour changed since the last choice.
TEST_F(TextStroke, PrintBlocksResetTheColourChoice)
{
    struct block_case {
        const char* name;
        void (*print)(C_PCHAR);
    } const cases[] = {
        {"text_print_block", text_print_block},
        {"text_draw_block", [](C_PCHAR t) { text_draw_block(t, 1); }},
    };
    for (const block_case& c : cases) {
        SCOPED_TRACE(c.name);
        text_colors_reset();
        text_set_color(2, false, false);
        text_colors[2].r = 0.125f;
        text_colors[2].g = 0.25f;
        c.print("x");
        text_set_color(2, false, false);
        EXPECT_FLOAT_EQ(text_color_current().r, 0.125f);
        EXPECT_FLOAT_EQ(text_color_current().g, 0.25f);
    }
    text_colors_reset();
}

TEST_F(TextStroke, TabsAndLineBreaks)
{
    text_begin();
    text_print("ab\tc");
    text_end();
    ASSERT_EQ(record.lines.size(), 1u);
    const auto& pieces = record.lines[0].pieces;
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1].text, "c");
    const float b_end = text_width("ab", 2);
    EXPECT_NEAR(pieces[1].x - b_end, TEXT_TAB, 1e-5);

    // CR LF: two new lines, the caller's text untouched.
    const char text[] = "a\r\nb";
    text_begin();
    text_print(text);
    text_end();
    EXPECT_EQ(record.line_text(0), "a");
    EXPECT_EQ(record.line_text(1), "");
    EXPECT_EQ(record.line_text(2), "b");
    EXPECT_STREQ(text, "a\r\nb");
}

TEST_F(TextStroke, NumbersAreFormattedIntoTheBoundedBuffer)
{
    struct row {
        std::function<void()> print;
        std::string shown;
    } rows[] = {
        {[] { text_print_float(3.14159f, 2); }, "3.14"},
        {[] { text_print_int(-7); }, "-7"},
        {[] { text_print_float(1e30f, 0); }, "1000000015047466219876688855040"},
    };
    for (const row& r : rows) {
        text_begin();
        r.print();
        text_end();
        EXPECT_EQ(record.line_text(0), r.shown);
    }
    text_begin();
    text_print_float(1.0f, 400);
    text_end();
    EXPECT_EQ(record.line_text(0).size(), static_cast<size_t>(TEXT_BUFFER_SIZE - 1));
    EXPECT_EQ(record.line_text(0).substr(0, 4), "1.00");
}

TEST_F(TextStroke, MeasuresAndCells)
{
    float m[2] = {-1, -1};
    text_measure(m, nullptr);
    EXPECT_EQ(m[0], 0.0f);
    EXPECT_EQ(m[1], 0.0f);
    text_measure(m, "abc\nde");
    EXPECT_FLOAT_EQ(m[0], std::max(roman_text_width("abc", 3), roman_text_width("de", 2)));
    EXPECT_EQ(m[1], 1.0f);
    EXPECT_FLOAT_EQ(text_width_cells("lm x", 4), 0.3f + 1.4f + 0.8f + 1.0f);
    EXPECT_FLOAT_EQ(text_width_cells("lm x", 2), 1.7f);
    EXPECT_EQ(text_line_height_font0(), 1.0f);
    EXPECT_EQ(text_line_height_font1(), 1.2f);
}

namespace {

class TextStrokeGl : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static Display* keep = XOpenDisplay(nullptr);
        (void)keep;
    }
    gl_test_context ctx{200, 100};
    text_sink* saved = nullptr;
    void SetUp() override
    {
        saved = text_get_sink();
        text_colors_reset();
        // A new context: no list base set in it yet.
        GOL::state_cache.list_base = -1;
    }
    void TearDown() override
    {
        text_stroke_stop();
        text_set_sink(saved);
        text_fonts_forget();
    }
};

}  // namespace

TEST_F(TextStrokeGl, SliderMarksTicksAndCursor)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_stroke_start());
    const auto prims = feedback_capture([] {
        qgl::glScalef(0.1f, 0.1f, 1);
        param_slider_draw(0.5f, 4, true, true);
    });
    std::vector<float> upright;  // x of the vertical lines
    for (const fb_prim& p : prims)
        if (p.token == GL_LINE_TOKEN && std::fabs(p.v[0].x - p.v[1].x) < 1e-4f)
            upright.push_back(std::round(p.v[0].x * 10.0f * 100.0f) / 100.0f);
    for (float x : {-33.0f, -1.0f, -25.0f, -17.0f, -9.0f})
        EXPECT_NE(std::find(upright.begin(), upright.end(), x), upright.end()) << x;
    // The stepped cursor (a box two wide) around -17.
    EXPECT_NE(std::find(upright.begin(), upright.end(), -18.0f), upright.end());
    EXPECT_NE(std::find(upright.begin(), upright.end(), -16.0f), upright.end());
    // The matrix comes back.
    float m[16];
    qgl::glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[12], 0.0f);
}

TEST_F(TextStrokeGl, PrintedLinesLieOnTheirRows)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    constexpr int W = 200, H = 100;
    ASSERT_TRUE(text_stroke_start(8.0f, 20.0f));
    qgl::glViewport(0, 0, W, H);
    qgl::glClearColor(0, 0, 0, 0);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    GOL::set_ortho_2d(W, H);
    qgl::glTranslatef(10, H, 0);
    text_begin();
    text_set_color(8, false, false);
    text_print("MW\nMW");
    text_end();
    qgl::glFinish();
    std::vector<unsigned char> px(static_cast<size_t>(W) * H * 4);
    qgl::glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Rows counted from the top: line k spans 20k .. 20k + 20; the glyphs
    // stand between a third and the top of it.
    auto lit_rows = [&](int t0, int t1, int x0, int x1) {
        int n = 0;
        for (int t = t0; t < t1; t++)
            for (int x = x0; x < x1; x++) {
                const size_t i = (static_cast<size_t>(H - 1 - t) * W + x) * 4;
                n += px[i + 1] > 0 ? 1 : 0;
                EXPECT_EQ(px[i], 0) << "green only";
            }
        return n;
    };
    const int cell = static_cast<int>(std::ceil(2 * 1.2f * 8));
    EXPECT_GT(lit_rows(0, 20, 10, 10 + cell), 10);
    EXPECT_GT(lit_rows(20, 40, 10, 10 + cell), 10);
    EXPECT_EQ(lit_rows(40, H, 0, W), 0);
    EXPECT_EQ(lit_rows(0, H, 10 + cell + 1, W), 0);
    EXPECT_EQ(lit_rows(0, H, 0, 9), 0);
}

TEST_F(TextStrokeGl, NoListsNoDrawing)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_stroke_start());
    text_fonts_forget();
    font_list_base[0] = 0;
    qgl::reset_counts();
    qgl::set_counting(true);
    text_begin();
    text_print("abc");
    text_slider(0.5f, 4, true, true);
    text_end();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(qgl::entry::glCallLists), 0u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glBegin), 0u);
}

TEST_F(TextStrokeGl, PositionedTextLinesAndTabs)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_stroke_start());
    // One glCallLists per run; the matrix and its shadow come back.
    struct row {
        std::string text;
        INT32 font;
        unsigned calls;
    } rows[] = {{"ab\tc", 0, 2u}, {"a\r\nb", 1, 2u}, {"", 1, 0u}, {"x\x07y", 0, 2u}};
    for (const row& r : rows) {
        qgl::glMatrixMode(GL_MODELVIEW);
        qgl::glLoadIdentity();
        const INT32 depth = GOL::matrix_stack_depth();
        qgl::reset_counts();
        qgl::set_counting(true);
        text_draw_at(r.text.c_str(), 1, 2, 3, 4, r.font);
        qgl::set_counting(false);
        EXPECT_EQ(qgl::call_count(qgl::entry::glCallLists), r.calls) << r.text;
        float m[16];
        qgl::glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_FLOAT_EQ(m[12], 0.0f) << r.text;
        EXPECT_EQ(GOL::matrix_stack_depth(), depth);
    }
    // Where the second line starts: font 1 lines 1.2 apart, font 0 1.0.
    for (INT32 font : {0, 1}) {
        const auto prims = feedback_capture([&] { text_draw_at("\nl", 0, 0, 1, 1, font); });
        float low = 1e9f;
        for (const fb_prim& p : prims)
            for (const fb_vertex& v : p.v)
                low = std::min(low, v.y);
        ASSERT_FALSE(prims.empty());
        const float line = font == 1 ? 1.2f : 1.0f;
        EXPECT_LT(low, -line + 0.8f) << font;
        EXPECT_GT(low, -line - 0.4f) << font;
    }
    text_print_float(3.14159f, 2);
    EXPECT_STREQ(text_buffer_get(), "3.14");
}

TEST_F(TextStrokeGl, RomanBlocksInTheStrokeSink)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_stroke_start(2.0f, 10.0f));
    struct font_case {
        INT32 font;
        float advance;  // of "AB" in the caller's frame
        float line;     // a line's height there
    } cases[] = {
        {1, 2.0f * roman_text_width("AB", 2), 12.0f},
        {0, 2.0f * 1.2f * (wux_advance('A') + wux_advance('B')), 10.0f},
        {7, 2.0f * 1.2f * (wux_advance('A') + wux_advance('B')), 10.0f},  // read as 0
    };
    for (const font_case& c : cases) {
        gl_capture capture;
        qgl::glMatrixMode(GL_MODELVIEW);
        qgl::glLoadIdentity();
        text_begin(c.font);
        text_print("AB\nC");
        EXPECT_FLOAT_EQ(text_pen_x(), text_width("C", 1)) << c.font;
        text_end();
        ASSERT_EQ(capture.lists.size(), 2u) << c.font;
        EXPECT_EQ(capture.lists[0].base, static_cast<GLuint>(font_list_base[c.font == 1 ? 1 : 0])) << c.font;
        EXPECT_FLOAT_EQ(text_width("AB", 2), c.advance) << c.font;
        // The second line lies one line height below the first.
        EXPECT_NEAR(capture.lists[0].modelview[13] - capture.lists[1].modelview[13], c.line, 1e-4) << c.font;
    }
    // The Roman glyphs stand on their baseline inside the line.
    const auto prims = feedback_capture([] {
        text_begin(1);
        text_print("Hg");
        text_end();
    });
    float low = 1e9f, high = -1e9f;
    for (const fb_prim& p : prims)
        for (const fb_vertex& v : p.v)
            low = std::min(low, v.y), high = std::max(high, v.y);
    ASSERT_FALSE(prims.empty());
    EXPECT_GT(low, -12.0f - 1e-3f);
    EXPECT_LT(high, 0.0f + 1e-3f);
}

TEST_F(TextStrokeGl, ParallaxShiftPerEye)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_stroke_start());
    static bool stereo_on = false, right = false;
    const text_stereo_access saved = text_stereo;
    text_stereo.on = [] { return stereo_on; };
    text_stereo.right_eye = [] { return right; };
    struct shift_case {
        bool on;
        INT32 color;
        bool focus;
        bool right_eye;
        float shift;  // where the run is drawn
    } cases[] = {
        {true, 7, false, false, -0.25f}, {true, 7, false, true, 0.25f}, {true, 8, false, false, 0.25f},
        {true, 3, true, false, 0.25f},   {true, 3, true, true, -0.25f}, {true, 2, false, false, 0.0f},
        {false, 7, false, false, 0.0f},
    };
    for (const shift_case& c : cases) {
        stereo_on = c.on;
        right = c.right_eye;
        text_color_invalidate();
        text_set_color(c.color, c.focus, false);
        qgl::glMatrixMode(GL_MODELVIEW);
        GOL::set_matrix_mode_modelview();
        GOL::load_identity();
        gl_capture capture;
        text_draw_block("ab\tc", 1);
        ASSERT_EQ(capture.lists.size(), 2u);
        EXPECT_FLOAT_EQ(capture.lists[0].modelview[12], c.shift) << c.color << " " << c.right_eye;
        // The pen comes back: the tab's run is shifted from 4.8 past "ab".
        EXPECT_NEAR(capture.lists[1].modelview[12], c.shift + roman_text_width("ab", 2) + 4.8f, 1e-4);
        float m[16];
        qgl::glGetFloatv(GL_MODELVIEW_MATRIX, m);
        EXPECT_FLOAT_EQ(m[12], 0.0f);
        EXPECT_FLOAT_EQ(GOL::matrix_cur[12], 0.0f);
    }
    // The orange block prints without the shift.
    stereo_on = true;
    text_set_color(7, false, false);
    text_print_block_orange("x");
    EXPECT_EQ(text_parallax_shift(), 0.0f);
    text_stereo = saved;
    text_parallax_set(0);
}

// Started without a cell, the printer lays text out in the units of the
// current model-view frame: the first line's glyphs at the pen, a wux line
// 1.0 and a Roman line 1.2 below it, "AB" as wide as its advances. A
// caller's cell (the overlay's pixels) hangs its first line one cell below
// the pen while its scope lives; the units come back after it.
TEST_F(TextStrokeGl, BlocksInTheUnitsOfTheFrameAndACallersCell)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_TRUE(text_stroke_start());
    struct unit_case {
        INT32 font;
        float first_y;  // the first line's glyph origin
        float line;     // a line's height
        float advance;  // of "AB"
        bool cell;      // inside an 8 x 16 cell scope
    } cases[] = {
        {0, 0.0f, 1.0f, 1.2f * (wux_advance('A') + wux_advance('B')), false},
        {1, ROMAN_DESCENT, 1.2f, roman_text_width("AB", 2), false},
        {0, -16.0f, 16.0f, 8.0f * 1.2f * (wux_advance('A') + wux_advance('B')), true},
        {0, 0.0f, 1.0f, 1.2f * (wux_advance('A') + wux_advance('B')), false},  // the scope has ended
    };
    for (const unit_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "font " << c.font << (c.cell ? " in a cell" : ""));
        gl_capture capture;
        qgl::glMatrixMode(GL_MODELVIEW);
        qgl::glLoadIdentity();
        {
            std::unique_ptr<text_cell_scope> scope;
            if (c.cell)
                scope = std::make_unique<text_cell_scope>(8.0f, 16.0f);
            text_begin(c.font);
            EXPECT_NEAR(text_width("AB", 2), c.advance, 1e-4);
            text_print("AB\nC");
            text_end();
        }
        ASSERT_EQ(capture.lists.size(), 2u);
        EXPECT_NEAR(capture.lists[0].modelview[13], c.first_y, 1e-4);
        EXPECT_NEAR(capture.lists[0].modelview[13] - capture.lists[1].modelview[13], c.line, 1e-4);
        EXPECT_NEAR(capture.lists[0].modelview[12], 0.0f, 1e-6);
    }
}
