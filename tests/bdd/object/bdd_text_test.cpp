// The 3D text module under a Mesa context with DejaVu Sans in the font
// bank: the layout's line length and spacing from the face settings, the
// alignments' shifts, line fonts that report no size, the extruded font's
// parts, a ".json" font drawn as a distance-field text whatever the type, a
// TrueType font asked as distance field, the line count handed to the
// distance-field text, and the text generation's start and take.
#include <gtest/gtest.h>

#include <FTGL/ftgl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../common/case_folder.h"
#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/object/bdd_tex2d.h"
#include "bdd/object/bdd_text.h"
#include "bdd/object/text_generation.h"
#include "draw/font_bank.h"
#include "draw/font_ftgl.h"
#include "draw/font_sdf.h"
#include "draw/font_stroke.h"
#include "draw/sdf_text.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "object/object_model_fixture.h"
// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

namespace {

constexpr C_PCHAR SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The view set up in lit() is 10 units wide, so 200 columns make 20 columns a unit and x 0 falls
// on column 20. The alignment test's limits depend on this width.
constexpr int W = 200, H = 100;

// A fake worker: what the module asked and the result it hands back.
struct fake_worker {
    // Counts the accepted starts, so a test can tell a trigger that was ignored from one that ran.
    INT32 started = 0;
    INT32 index = -1;
    // Points at memory owned by the module's side; a test writes the generated text through it, as
    // a worker would.
    char* buffer = nullptr;
    bool busy = false;
    // Null means there is nothing to take, while an empty string is a finished run without output;
    // the module must tell the two apart.
    const char* result = nullptr;
};
// The hooks below are lambdas without captures, so they reach their state through this one object.
fake_worker worker;

void plug_fake_worker()
{
    // Clears what an earlier test left behind, such as a result that was never taken.
    worker = fake_worker();
    // Nothing runs in the background: the hook notes the request and reports success. The test
    // plays the end of the run by filling buffer, clearing busy and setting result.
    text_generate_service.start = [](INT32 index, char* buffer) {
        worker.started++;
        worker.index = index;
        worker.buffer = buffer;
        worker.busy = true;
        return true;
    };
    text_generate_service.busy = [] { return worker.busy; };
    text_generate_service.result = []() -> const char* { return worker.result; };
    // Dropping the result once it is taken is what keeps a second module from receiving the same
    // text.
    text_generate_service.taken = [] { worker.result = nullptr; };
}

class BddText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // An X server may reset when its last client leaves. This connection is never closed, so
        // one client remains while the tests' own contexts come and go.
        static Display* keep = XOpenDisplay(nullptr);
        (void)keep;
    }
    gl_test_context ctx{W, H};
    qvk_test::case_folder folder;
    // Copied when the fixture is constructed, before SetUp plugs the fake, so it holds the real
    // hooks for TearDown to put back.
    text_generate_services saved = text_generate_service;
    void SetUp() override
    {
        object_model_start();
        ASSERT_EQ(font_bind_create(), 0);
        set_file(1, SANS);
        plug_fake_worker();
        // Without a context the rest is skipped but the test still runs: tests that draw skip
        // themselves, while those on initial values and generation need no GL.
        if (!ctx.ok())
            return;
        // The cache is global and outlives a context. It starts afresh so that state noted under
        // the previous test's context is not taken for this one's.
        GOL::state_cache = GOL::state_cache_rec();
        text_fonts_build();
    }
    // The test's modules are already gone by now, so no module still holds a font when the fonts
    // are released. The context member is destroyed only after TearDown, so it still exists during
    // the releases.
    void TearDown() override
    {
        text_generate_service = saved;
        c_ftfont::release_all();
        font_bind_destroy();
        c_bdd::release_base();
        object_model_stop();
        GOL::state_cache = GOL::state_cache_rec();
    }
    static void set_file(INT32 slot, const std::string& file)
    {
        // Picking the slot makes it the current one, and the next call writes to the current slot;
        // swapped, the file would land in the slot picked before.
        font_bind_menu_pick(slot);
        font_bind_set_current_file(file.c_str());
    }
    // Lit pixels after a draw in a view of x -1 .. 9, y -5 .. 2 (20 pixels a
    // unit), and the first and last lit column.
    struct lit_rec {
        int n = 0;
        // Starting values for min and max: if nothing is lit, first stays 200 and last stays -1,
        // so check n before using them.
        int first = W, last = -1;
    };
    static int drawn(c_bdd_text& t) { return lit(t).n; }
    // Draws without updating, so the test must call update() after changing a parameter. It also
    // sets the module's axe to 2 for good.
    static lit_rec lit(c_bdd_text& t)
    {
        qgl::glViewport(0, 0, W, H);
        qgl::glClearColor(0, 0, 0, 0);
        qgl::glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qgl::glDisable(GL_DEPTH_TEST);
        qgl::glDisable(GL_CULL_FACE);
        GOL::set_matrix_mode_projection();
        qgl::glLoadIdentity();
        qgl::glOrtho(-1, 9, -5, 2, -10, 10);
        GOL::set_matrix_mode_modelview();
        GOL::load_identity();
        qgl::glColor4f(1, 1, 1, 1);
        t.axe = 2;  // facing the view
        t.draw();
        qgl::glFinish();
        std::vector<unsigned char> rgba(static_cast<size_t>(W) * H * 4);
        qgl::glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        lit_rec r;
        // Drawing is white on black, so the red byte alone tells lit from dark. Byte 900 belongs
        // to pixel 225, which is column 25 of the second row.
        for (size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] > 0) {
                r.n++;
                const int x = static_cast<int>((i / 4) % W);
                r.first = std::min(r.first, x);
                r.last = std::max(r.last, x);
            }
        return r;
    }
};

}  // namespace

TEST_F(BddText, StartsWithItsInitialValues)
{
    c_bdd_text t;
    EXPECT_EQ(t.type, 2);
    EXPECT_EQ(t.font, 1);
    EXPECT_EQ(t.alignment, 3);
    EXPECT_EQ(t.face_size, 12);
    EXPECT_EQ(t.face_dpi, 72);
    EXPECT_EQ(t.interline, 1.0f);
    EXPECT_EQ(t.line_lenght, 1.0f);
    EXPECT_TRUE(t.render_front && t.render_side && t.render_back);
    // A value that matches no type set in these tests, so the first update sees a change and
    // applies the type.
    EXPECT_EQ(t.applied_type, -42);
    EXPECT_EQ(t.text.len, 0);
}

TEST_F(BddText, LineLengthAndSpacingFromTheFace)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    EXPECT_EQ(c_bdd_text::layout_line_length(12, 72, 1), 3.375f);
    c_bdd_text t;
    t.text.set("Ab");
    t.update();
    ASSERT_NE(t.font_entry, nullptr);
    EXPECT_EQ(t.applied_type, 2);
    EXPECT_EQ(t.applied_line_length, 3.375f);
    EXPECT_EQ(t.layout->GetLineLength(), 3.375f);
    const FTFont* f = t.font_entry->font;
    // FTGL multiplies the line height by this factor. With an ascender of 12 and a line height of
    // 15 the factor is 0.8, so lines lie 12 apart, and draw_scale of 1/12 turns that into one
    // unit. An interline of 2 makes it two units.
    EXPECT_NEAR(t.layout->GetLineSpacing(), f->Ascender() / f->LineHeight(), 1e-5);
    EXPECT_NEAR(t.draw_scale[0], 1.0f / f->Ascender(), 1e-6) << "one unit is the ascender";
    EXPECT_STREQ(t.font_name.c_str(), SANS);
    EXPECT_GT(t.font_char_count, 0);
    t.interline = 2;
    t.update();
    EXPECT_NEAR(t.layout->GetLineSpacing(), 2 * f->Ascender() / f->LineHeight(), 1e-5);
}

TEST_F(BddText, RightPutsTheBoxRightEdgeAtZeroJustifyShiftsNothing)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_text t;
    t.type = 5;
    // Far longer than "HH" needs, so no line wrap can disturb the measured edges.
    t.line_lenght = 100;
    t.text.set("HH");
    struct row {
        INT32 alignment;
        const char* name;
    };
    // x 0 is column 20; "HH" is about two units wide.
    for (const row& r : {row{3, "Right"}, row{2, "Justify"}, row{0, "Left"}}) {
        t.alignment = r.alignment;
        t.update();
        const lit_rec l = lit(t);
        ASSERT_GT(l.n, 0) << r.name;
        EXPECT_GT(t.width, 1) << r.name;
        // Three columns, 0.15 units, are left for the blank margin beside the letter H within its
        // box.
        if (r.alignment == 3) {
            EXPECT_LE(l.last, 20) << r.name << ": the box's right edge at x 0";
            EXPECT_GE(l.last, 17) << r.name;
        } else {
            EXPECT_GE(l.first, 20) << r.name << ": no shift";
            EXPECT_LE(l.first, 23) << r.name;
        }
    }
}

TEST_F(BddText, LineFontsReportNoSize)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (INT32 type : {0, 1}) {
        c_bdd_text t;
        t.type = type;
        t.text.set("Hello");
        t.update();
        // Stale sizes are planted after the update, so the zeros below can only come from the
        // draw.
        t.width = t.height = 5;
        EXPECT_GT(drawn(t), 0) << "type " << type;
        EXPECT_EQ(t.width, 0) << "type " << type;
        EXPECT_EQ(t.height, 0) << "type " << type;
    }
}

TEST_F(BddText, ExtrudedTextWithItsThreePartsOffDrawsNothing)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_text t;
    t.type = 6;
    t.line_lenght = 100;
    t.text.set("HH");
    t.update();
    EXPECT_EQ(t.render_mask, 7);
    EXPECT_GT(drawn(t), 0);
    t.render_front = t.render_side = t.render_back = false;
    // The mask is rebuilt by update(), so the switches have no effect on a draw until it has run.
    t.update();
    EXPECT_EQ(t.render_mask, 0);
    EXPECT_EQ(drawn(t), 0);
    t.render_side = true;
    t.update();
    // The side part is bit 4 of the mask; with all three parts on it reads 7. The draw only
    // distinguishes zero from non-zero, so this single bit brings back the whole text.
    EXPECT_EQ(t.render_mask, 4);
    EXPECT_GT(drawn(t), 0) << "any part on draws the whole text";
}

TEST_F(BddText, AnEmptyTextDrawsNothingAndHasNoSize)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_text t;
    t.type = 5;
    t.update();
    t.width = t.height = 3;
    EXPECT_EQ(drawn(t), 0);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.height, 0);
}

TEST_F(BddText, AJsonFontIsADistanceFieldFontAndLinesAreCounted)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const std::string json = (folder.path() / "font.json").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the module opens it.
    std::ofstream(json) << R"({"info": {"size": 32.0, "Height": 20.0, "SpaceAdvance": 8.0},
      "common": {"base": 16, "scaleW": 256, "scaleH": 16},
      "pages": [{"filename": "p0.png", "scaleW": 256, "scaleH": 16}],
      "chars": [{"id": 97, "x": 0, "y": 0, "width": 16, "height": 16, "xadvance": 16.0},
                {"id": 98, "x": 16, "y": 0, "width": 16, "height": 16, "xadvance": 16.0}]})";
    set_file(20, json);
    // (Its page image is not read here: the program's image bank does that.)
    c_bdd_text t;
    t.font = 20;
    t.type = 2;
    // Long enough that only the newline can split the text, which makes the line counts below
    // exact.
    t.line_lenght = 1000;
    t.text.set("a\nb");
    t.update();
    EXPECT_EQ(t.applied_type, 9) << "a .json font is a distance-field font";
    ASSERT_NE(t.sdf_cur, nullptr);
    EXPECT_EQ(t.font_char_count, 2);
    EXPECT_EQ(t.text_lines(), 2);
    EXPECT_FALSE(t.sdf_cur->single_line) << "two lines";
    EXPECT_EQ(t.sdf_cur->h_anchor, 2) << "Right";
    EXPECT_EQ(t.sdf_cur->text, "a\nb");
    EXPECT_EQ(t.sdf_cur->lines().size(), 2u);
    t.text.set("ab");
    t.update();
    EXPECT_TRUE(t.sdf_cur->single_line) << "one line";
    // Distance-field texts are kept per buffer id: the one made under the former id stays, and
    // dealloc() drops them all.
    t.buffer_id = 3;
    t.update();
    EXPECT_EQ(t.sdf_texts.size(), 2u) << "another buffer id, another text object";
    t.dealloc();
    EXPECT_TRUE(t.sdf_texts.empty());
}

TEST_F(BddText, ATrueTypeFontAskedAsDistanceFieldIsRefusedOnce)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    set_file(21, SANS);
    // Set up before the first update, as it has to be listening when the message is printed.
    print_probe probe;
    c_bdd_text t;
    t.font = 21;
    t.type = 9;
    t.text.set("ab");
    t.update();
    t.update();
    c_bdd_text other;
    other.font = 21;
    other.type = 9;
    other.update();
    // Three updates by two modules give one message, so the refusal is remembered for the font and
    // not for each module.
    EXPECT_EQ(probe.count("unable to open sdf json file"), 1);
    EXPECT_EQ(drawn(t), 0);
}

TEST_F(BddText, GenerationStartsOnTheTriggerAndTheFirstUpdateTakesTheResult)
{
    c_bdd_text a, b;
    c_bdd_tex2d c;
    // Type 1 is a line font; this test does not ask for a GL context.
    a.type = b.type = 1;
    a.generate_index = 7;
    a.generate_trig = true;
    a.update();
    EXPECT_FALSE(a.generate_trig);
    EXPECT_EQ(worker.started, 1);
    EXPECT_EQ(worker.index, 7);
    EXPECT_TRUE(text_generate_shown.generating);
    // Triggers while it runs are cleared and start nothing.
    b.generate_trig = true;
    // The trigger is cleared even though the worker is busy; left set, it would start a second run
    // as soon as the first ended.
    b.update();
    c.generate_trig = true;
    c.update();
    EXPECT_FALSE(b.generate_trig);
    EXPECT_FALSE(c.generate_trig);
    EXPECT_EQ(worker.started, 1);
    // The run ends: the first text module to update takes it, even of the
    // other class.
    std::snprintf(worker.buffer, TEXT_GENERATE_BUFFER_SIZE, "%s", "one\ntwo\n");
    worker.busy = false;
    worker.result = worker.buffer;
    // The order decides who gets the text: c updates first and takes the result, so a, which asked
    // for it, finds nothing and stays empty.
    c.update();
    a.update();
    EXPECT_STREQ(c.text.c_str(), "one\ntwo\n");
    EXPECT_EQ(a.text.len, 0);
    EXPECT_FALSE(text_generate_shown.done);
    EXPECT_FALSE(text_generate_shown.generating);
    // An empty result empties the text.
    static char empty[1] = {0};
    // Not null but empty, so it counts as a result and replaces the text c already holds.
    worker.result = empty;
    c.update();
    EXPECT_EQ(c.text.len, 0);
}
