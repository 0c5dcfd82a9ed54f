// The stroke fonts in a Mesa context under Xvfb: the pen moves their lists
// and draws leave, the Roman widths, the three Roman drawing ways giving the
// same pixels, and codes that draw nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/print_probe.h"
#include "draw/font_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"

#include "gol/core/gl_test_context.h"

namespace {

constexpr int W = 128;
constexpr int H = 64;

class FontStroke : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static Display* keep = XOpenDisplay(nullptr);
        (void)keep;
    }
    gl_test_context ctx{W, H};
    bool saved_arrays = GOL::vertex_call_avoid;
    bool saved_vbo = GOL::VBO_allow;

    void SetUp() override
    {
        if (ctx.ok()) {
            text_fonts_build();
            qgl::glEnableClientState(GL_VERTEX_ARRAY);
        }
    }
    void TearDown() override
    {
        GOL::vertex_call_avoid = saved_arrays;
        GOL::VBO_allow = saved_vbo;
        text_fonts_forget();
    }

    // The model-view x translation after the call.
    static float pen_after(const std::function<void()>& draw)
    {
        qgl::glMatrixMode(GL_MODELVIEW);
        qgl::glLoadIdentity();
        draw();
        float m[16];
        qgl::glGetFloatv(GL_MODELVIEW_MATRIX, m);
        qgl::glLoadIdentity();
        return m[12];
    }
    static std::vector<unsigned char> picture(const std::function<void()>& draw)
    {
        qgl::glViewport(0, 0, W, H);
        qgl::glClearColor(0, 0, 0, 0);
        qgl::glClear(GL_COLOR_BUFFER_BIT);
        qgl::glMatrixMode(GL_PROJECTION);
        qgl::glLoadIdentity();
        qgl::glOrtho(0, W, 0, H, -1, 1);
        qgl::glMatrixMode(GL_MODELVIEW);
        qgl::glLoadIdentity();
        qgl::glTranslatef(4, 16, 0);
        qgl::glScalef(30, 30, 1);
        qgl::glColor4f(1, 1, 1, 1);
        draw();
        qgl::glFinish();
        std::vector<unsigned char> px(static_cast<size_t>(W) * H * 4);
        qgl::glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        qgl::glLoadIdentity();
        return px;
    }
    static int lit(const std::vector<unsigned char>& px)
    {
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4)
            n += px[i] ? 1 : 0;
        return n;
    }
};

}  // namespace

TEST_F(FontStroke, WuxListsMoveThePenByTheirAdvance)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_NE(font_list_base[0], 0);
    struct row {
        int code;
        float pen;
    } rows[] = {{'A', 1.2f}, {'l', 0.36f}, {127, 0.0f}, {'m', 1.68f}, {' ', 0.96f}, {137, 1.2f}, {150, 0.0f}};
    for (const row& r : rows) {
        const float pen = pen_after([&] { qgl::glCallList(static_cast<GLuint>(font_list_base[0] + r.code)); });
        EXPECT_NEAR(pen, r.pen, 1e-5) << "code " << r.code;
    }
}

// The Roman record: its name and character count, the glyphs from that
// count on empty, and the printer's descent taken from its bottom.
TEST_F(FontStroke, TheRomanRecordBoundsItsGlyphTable)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    EXPECT_STREQ(ROMAN_FONT.name, "Roman");
    EXPECT_EQ(ROMAN_FONT.char_count, 128);
    EXPECT_GT(ROMAN_FONT.top, 0.0f);
    EXPECT_LT(ROMAN_FONT.bottom, 0.0f);
    EXPECT_NEAR(ROMAN_DESCENT, 33.3333f / 128, 1e-6);
    for (INT32 code = 0; code < 256; code++) {
        const bool printable = code >= 32 && code < ROMAN_FONT.char_count;
        EXPECT_EQ(roman_advance(static_cast<UINT8>(code)) > 0, printable) << "code " << code;
    }
}

TEST_F(FontStroke, RomanAdvancesAndWidths)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_NE(font_list_base[1], 0);
    EXPECT_NEAR(roman_text_width(" ", 1), 52.381f / 128, 1e-5);
    EXPECT_NEAR(roman_text_width("A", 1), 80.4905f / 128, 1e-4);
    EXPECT_EQ(roman_text_width("A", 0), 0.0f);
    EXPECT_EQ(roman_text_width("\x80\xff\x07", 3), 0.0f);
    const float pen = pen_after([] { qgl::glCallList(static_cast<GLuint>(font_list_base[1] + ' ')); });
    EXPECT_NEAR(pen, 52.381f / 128, 1e-5);
}

// The Roman font's first-vertex and count arrays (one entry a stroke) come
// from the memory layer under the tag "REALLOC": the memory log shows both
// blocks, of the same size, at each build.
TEST_F(FontStroke, RomanStrokeArraysComeFromTheMemoryLayer)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct memory_log_on {
        bool verbose = verbose_memory;
        INT32 size_min = verbose_memory_size_min;
        memory_log_on() { verbose_memory = true, verbose_memory_size_min = 0; }
        ~memory_log_on() { verbose_memory = verbose, verbose_memory_size_min = size_min; }
    } log_on;
    text_fonts_forget();
    print_probe probe;
    ASSERT_NE(roman_font_build(), 0);
    std::vector<std::string> blocks;
    for (const std::string& line : probe.lines())
        if (line.find("MEM REALLOC(") != std::string::npos && line.find(") REALLOC : ") != std::string::npos)
            blocks.push_back(line.substr(line.find(" : ")));
    ASSERT_EQ(blocks.size(), 2u);
    // "first time N bytes at ..." or "from M bytes to N at ...": the sizes
    // of the two arrays agree.
    auto size_of = [](const std::string& text) {
        const size_t to = text.find(" to ");
        const size_t from = to != std::string::npos ? to + 4 : text.find("time ") + 5;
        return std::stoul(text.substr(from));
    };
    EXPECT_EQ(size_of(blocks[0]), size_of(blocks[1]));
    EXPECT_GT(size_of(blocks[0]), 0u);
    EXPECT_GT(pen_after([] { stroke_text_draw("A", 1); }), 0.0f);
}

TEST_F(FontStroke, RomanCodesOutsideThePrintableRangeDrawNothing)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const char high[] = "\x80\xc8\xff\x05";
    const auto px = picture([&] { stroke_text_draw(high, 4); });
    EXPECT_EQ(lit(px), 0);
    EXPECT_EQ(pen_after([&] { stroke_text_draw(high, 4); }), 0.0f);
}

TEST_F(FontStroke, TheThreeRomanWaysGiveTheSamePixelsAndPen)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string text = "Ag%8";
    const auto draw = [&] { stroke_text_draw(text.data(), static_cast<INT32>(text.size())); };
    struct way {
        bool arrays, vbo;
    } ways[] = {{false, false}, {true, true}, {true, false}};
    std::vector<unsigned char> first;
    float first_pen = 0;
    for (const way& w : ways) {
        GOL::vertex_call_avoid = w.arrays;
        GOL::VBO_allow = w.vbo;
        const auto px = picture(draw);
        const float pen = pen_after(draw);
        if (first.empty()) {
            first = px;
            first_pen = pen;
            EXPECT_GT(lit(px), 50);
            EXPECT_NEAR(pen, roman_text_width(text.data(), 4), 1e-5);
            continue;
        }
        EXPECT_EQ(lit(px), lit(first)) << "arrays " << w.arrays << " buffer " << w.vbo;
        EXPECT_TRUE(px == first) << "arrays " << w.arrays << " buffer " << w.vbo;
        EXPECT_EQ(pen, first_pen);
    }
}

TEST_F(FontStroke, WuxGlyphsDrawInsideTheirCell)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // A at scale 30: the cell spans x 4 .. 28 and y 16 + 10 .. 16 + 30.
    const auto px = picture([] { qgl::glCallList(static_cast<GLuint>(font_list_base[0] + 'A')); });
    int inside = 0, outside = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            if (!px[(static_cast<size_t>(y) * W + x) * 4])
                continue;
            const bool in = x >= 3 && x <= 29 && y >= 24 && y <= 47;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}
